// A stand-in for a decoder program. It writes its arguments (each followed by
// a NUL byte) to $FAKE_DECODER_LOG and then acts as $FAKE_DECODER_MODE says:
//   copy   copies $FAKE_DECODER_SOURCE to its output and exits 0
//   fail   writes a few bytes to its output and exits 3
//   empty  writes nothing and exits 0
//   hang   writes its process id to $FAKE_DECODER_PID and sleeps
// The output is the argument after "-o", else the last argument, without a
// "file:" prefix.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string OutputOf(int argc, char** argv)
{
    std::string output = argc > 1 ? argv[argc - 1] : "";
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-o") == 0)
            output = argv[i + 1];
    if (output.rfind("file:", 0) == 0)
        output.erase(0, 5);
    return output;
}

bool Copy(const std::string& from, const std::string& to)
{
    FILE* in = std::fopen(from.c_str(), "rb");
    FILE* out = std::fopen(to.c_str(), "wb");
    bool ok = in && out;
    char buffer[65536];
    size_t n;
    while (ok && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        ok = std::fwrite(buffer, 1, n, out) == n;
    if (in)
        std::fclose(in);
    if (out)
        ok = std::fclose(out) == 0 && ok;
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (FILE* log = std::fopen(Env("FAKE_DECODER_LOG").c_str(), "wb")) {
        for (int i = 0; i < argc; ++i)
            std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, log);
        std::fclose(log);
    }
    const std::string mode = Env("FAKE_DECODER_MODE");
    const std::string output = OutputOf(argc, argv);
    if (mode == "copy")
        return Copy(Env("FAKE_DECODER_SOURCE"), output) ? 0 : 1;
    if (mode == "fail") {
        if (FILE* out = std::fopen(output.c_str(), "wb")) {
            std::fputs("RIFF", out);
            std::fclose(out);
        }
        return 3;
    }
    if (mode == "hang") {
        // The test stops the decoder as soon as the file exists, so it must
        // appear whole: written under another name, then renamed.
        const std::string pidPath = Env("FAKE_DECODER_PID");
        const std::string partPath = pidPath + ".part";
        if (FILE* pid = std::fopen(partPath.c_str(), "w")) {
            std::fprintf(pid, "%d\n", int(getpid()));
            std::fclose(pid);
            std::rename(partPath.c_str(), pidPath.c_str());
        }
        sleep(60);
        return 0;
    }
    return 0;
}
