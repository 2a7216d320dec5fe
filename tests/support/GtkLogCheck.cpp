// Linked into every test program that shows windows: a GTK, GDK, GLib or Pango
// critical or warning printed while the program runs fails the case that was
// running (or the program, when no case was), so that a fault the toolkit only
// complains about on stderr cannot pass unseen. The message still goes to
// stderr as usual.

#include <gtest/gtest.h>

#include <glib.h>

#include <atomic>
#include <cstring>
#include <string>

namespace {

std::atomic<int> gOutsideCases { 0 };

std::string FieldText(const GLogField* fields, gsize count, const char* key)
{
    for (gsize i = 0; i < count; ++i) {
        if (strcmp(fields[i].key, key) != 0 || fields[i].value == nullptr)
            continue;
        const char* value = static_cast<const char*>(fields[i].value);
        return fields[i].length < 0 ? std::string(value) : std::string(value, size_t(fields[i].length));
    }
    return {};
}

GLogWriterOutput FailOnToolkitComplaint(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data)
{
    const GLogWriterOutput written = g_log_writer_default(level, fields, count, data);
    if ((level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) == 0)
        return written;
    const std::string what = FieldText(fields, count, "GLIB_DOMAIN") + ": " + FieldText(fields, count, "MESSAGE");
    if (testing::UnitTest::GetInstance()->current_test_info() != nullptr)
        ADD_FAILURE() << "the toolkit complained: " << what;
    else
        ++gOutsideCases;
    return written;
}

struct InstallWriter {
    InstallWriter() { g_log_set_writer_func(FailOnToolkitComplaint, nullptr, nullptr); }
};

InstallWriter gInstallWriter;

// Complaints made between cases (set-up of the whole program, its tear-down)
// fail the program as a whole.
class ComplaintsOutsideCases : public testing::Environment {
public:
    void TearDown() override
    {
        EXPECT_EQ(gOutsideCases.load(), 0) << "the toolkit complained outside a test case (see stderr)";
    }
};

testing::Environment* const gComplaintsOutsideCases = testing::AddGlobalTestEnvironment(new ComplaintsOutsideCases);

} // namespace
