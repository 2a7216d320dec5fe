#!/usr/bin/env python3
# Writes LBlowFishTables.cpp: the Blowfish initial values, which are the
# fractional hexadecimal digits of pi, from a fixed-point Machin evaluation.
# Hex digits of pi's fraction via Machin's formula in fixed point.
words = 18 + 4*256
bits = words*32 + 128
one = 1 << bits
def arctan_inv(x):
    total = 0; term = one // x; n = 1; x2 = x*x; sign = 1
    while term:
        total += sign * (term // n)
        term //= x2; n += 2; sign = -sign
    return total
pi = 16*arctan_inv(5) - 4*arctan_inv(239)
frac = pi - (3 << bits)
frac >>= 128
vals = [(frac >> (32*(words-1-i))) & 0xFFFFFFFF for i in range(words)]

out = []
out.append('// Blowfish initial values: the fractional hexadecimal digits of pi, in order.')
out.append('// Generated once by a fixed-point Machin evaluation of pi; checked by the')
out.append('// published test vectors.')
out.append('#include "LBlowFish.h"\n')
def emit(name, arr, decl):
    out.append(decl + ' = {')
    for i in range(0, len(arr), 6):
        out.append('    ' + ', '.join('0x%08X' % v for v in arr[i:i+6]) + ',')
    out.append('};')
emit('bf_P', vals[:18], 'const std::uint32_t LBlowFish::bf_P[LBlowFish::kRounds + 2]')
out.append('')
out.append('const std::uint32_t LBlowFish::bf_S[4][256] = {')
for s in range(4):
    arr = vals[18+256*s:18+256*(s+1)]
    out.append('    {')
    for i in range(0, 256, 6):
        out.append('        ' + ', '.join('0x%08X' % v for v in arr[i:i+6]) + ',')
    out.append('    },')
out.append('};')
open('LBlowFishTables.cpp','w').write('\n'.join(out)+'\n')
