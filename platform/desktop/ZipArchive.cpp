#include "ZipArchive.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <zip.h>

namespace platform {

namespace {

constexpr size_t kReadChunkBytes = 64 * 1024;
constexpr int kUnixModeShift = 16; // Unix mode sits in the high half of the external attributes

zip_t* Handle(void* archive) { return static_cast<zip_t*>(archive); }

// libzip is opened at run time, on the first archive: it brings OpenSSL's
// libcrypto, which every program linking the core would otherwise load and
// relocate at start-up.
#define VORN_ZIP_FUNCTIONS(X)                                                                                   \
    X(zip_open) X(zip_discard) X(zip_get_num_entries) X(zip_stat_init) X(zip_stat_index)                        \
    X(zip_file_get_external_attributes) X(zip_fopen_index) X(zip_fread) X(zip_fclose)

constexpr const char* kLibZipSoname = "libzip.so.4";

struct ZipFunctions {
#define VORN_ZIP_MEMBER(name) decltype(&::name) name = nullptr;
    VORN_ZIP_FUNCTIONS(VORN_ZIP_MEMBER)
#undef VORN_ZIP_MEMBER
};

// Null when libzip or one of its functions is missing (never unloaded).
const ZipFunctions* LoadedZip()
{
    static ZipFunctions table;
    static const bool loaded = [] {
        void* library = dlopen(kLibZipSoname, RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return false;
        bool complete = true;
#define VORN_ZIP_LOAD(name)                                                                                     \
    table.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));                                   \
    complete = complete && table.name != nullptr;
        VORN_ZIP_FUNCTIONS(VORN_ZIP_LOAD)
#undef VORN_ZIP_LOAD
        return complete;
    }();
    return loaded ? &table : nullptr;
}

// Used only while an archive is open, which needs the table.
const ZipFunctions& Zip() { return *LoadedZip(); }

} // namespace

ZipArchive::~ZipArchive() { Close(); }

bool ZipArchive::Open(const char* path)
{
    Close();
    if (LoadedZip() == nullptr)
        return false;
    int error = 0;
    mArchive = Zip().zip_open(path, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    return mArchive != nullptr;
}

void ZipArchive::Close()
{
    if (mArchive)
        Zip().zip_discard(Handle(mArchive));
    mArchive = nullptr;
}

size_t ZipArchive::Count() const
{
    if (!mArchive)
        return 0;
    zip_int64_t count = Zip().zip_get_num_entries(Handle(mArchive), 0);
    return count > 0 ? size_t(count) : 0;
}

bool ZipArchive::Entry(size_t index, ZipEntry& out) const
{
    out = ZipEntry();
    if (!mArchive)
        return false;
    zip_stat_t st;
    Zip().zip_stat_init(&st);
    if (Zip().zip_stat_index(Handle(mArchive), index, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
        return false;
    out.name = st.name;
    out.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;

    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (Zip().zip_file_get_external_attributes(Handle(mArchive), index, 0, &system, &attributes) == 0 &&
        system == ZIP_OPSYS_UNIX) {
        mode_t mode = mode_t(attributes >> kUnixModeShift);
        out.mode = mode & 07777;
        if (S_ISLNK(mode))
            out.kind = ZipEntry::Kind::Link;
        else if (S_ISDIR(mode))
            out.kind = ZipEntry::Kind::Folder;
    }
    if (out.kind == ZipEntry::Kind::File && !out.name.empty() && out.name.back() == '/')
        out.kind = ZipEntry::Kind::Folder;
    return true;
}

bool ZipArchive::Read(size_t index, const Sink& sink) const
{
    if (!mArchive)
        return false;
    zip_file_t* file = Zip().zip_fopen_index(Handle(mArchive), index, 0);
    if (!file)
        return false;
    char buffer[kReadChunkBytes];
    bool ok = true;
    for (;;) {
        zip_int64_t n = Zip().zip_fread(file, buffer, sizeof buffer);
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (!sink(buffer, size_t(n))) {
            ok = false;
            break;
        }
    }
    // zip_fclose reports a CRC mismatch found at the end of the data.
    if (Zip().zip_fclose(file) != 0)
        ok = false;
    return ok;
}

} // namespace platform
