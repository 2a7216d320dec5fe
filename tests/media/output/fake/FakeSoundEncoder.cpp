// A scripted stand-in for a sound encoder program. Each argument is one step:
//   L<n>   write the 4-byte length n (machine byte order)
//   B<txt> write the text's bytes
//   F<n>   write n bytes of 'f'
//   G      wait for one byte on standard input (the test's go-ahead)
//   E      read standard input to its end
//   P<n>   after E: n packets of 1000 bytes, length-prefixed
//   A<hex> write the bytes named in hex
//   R      write the program's own arguments, blank-separated, as a packet
//   X<n>   exit with code n
// When FAKE_ENCODER_SCRIPT is set, its blank-separated steps are run instead
// of the arguments (so a front end's command line can be checked with R).
// Each step is one write, so a reader sees it whole or not at all.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

static void Put(const void* data, size_t bytes)
{
    const char* p = static_cast<const char*>(data);
    while (bytes > 0) {
        const ssize_t n = write(1, p, bytes);
        if (n <= 0)
            _exit(3);
        p += n;
        bytes -= static_cast<size_t>(n);
    }
}

int main(int argc, char** argv)
{
    std::vector<std::string> steps(argv + 1, argv + argc);
    if (const char* script = getenv("FAKE_ENCODER_SCRIPT")) {
        steps.clear();
        std::istringstream words(script);
        for (std::string word; words >> word;)
            steps.push_back(word);
    }
    for (const std::string& text : steps) {
        const char* step = text.c_str();
        const char* arg = step + 1;
        switch (step[0]) {
        case 'L': {
            const int32_t length = static_cast<int32_t>(strtol(arg, nullptr, 10));
            Put(&length, sizeof length);
            break;
        }
        case 'B':
            Put(arg, strlen(arg));
            break;
        case 'F': {
            const std::string bytes(strtoul(arg, nullptr, 10), 'f');
            Put(bytes.data(), bytes.size());
            break;
        }
        case 'A': {
            std::string bytes;
            for (size_t k = 0; arg[k] && arg[k + 1]; k += 2)
                bytes.push_back(static_cast<char>(strtoul(std::string(arg + k, 2).c_str(), nullptr, 16)));
            Put(bytes.data(), bytes.size());
            break;
        }
        case 'G': {
            char byte;
            if (read(0, &byte, 1) != 1)
                return 2;
            break;
        }
        case 'E': {
            char buffer[4096];
            while (read(0, buffer, sizeof buffer) > 0) {
            }
            break;
        }
        case 'P': {
            const long count = strtol(arg, nullptr, 10);
            std::string packet(4 + 1000, 'p');
            const int32_t length = 1000;
            memcpy(packet.data(), &length, 4);
            for (long k = 0; k < count; ++k)
                Put(packet.data(), packet.size());
            break;
        }
        case 'R': {
            std::string line;
            for (int k = 1; k < argc; ++k)
                line += (k > 1 ? " " : "") + std::string(argv[k]);
            const int32_t length = static_cast<int32_t>(line.size());
            Put(&length, sizeof length);
            Put(line.data(), line.size());
            break;
        }
        case 'X':
            return atoi(arg);
        default:
            return 9;
        }
    }
    return 0;
}
