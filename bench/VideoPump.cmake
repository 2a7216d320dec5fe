# VideoPump_bench needs nothing beyond the product's libraries: its peer is a
# bare read-and-write loop in the same program.
