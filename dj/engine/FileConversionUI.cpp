#include "FileConversionUI.h"

#include "LProcessInterfaceVoid.h"

#include <atomic>

namespace {
FileConversionUI gHeadless;
std::atomic<FileConversionUI*> gInstalled{nullptr};
} // namespace

int FileConversionUI::RunAlert(OpaqueWindowPtr*, const char*, const char*, const char*, const char*, const char*,
                               bool& checked)
{
    checked = false;
    return kAlertContinue;
}

LProcessResult FileConversionUI::RunCopyDialog(OpaqueWindowPtr*, const char*, LPRSourceToSink& job)
{
    LProcessInterfaceVoid unwatched;
    return Process(unwatched, job);
}

bool FileConversionUI::PromptRawFormat(const char*, OpaqueWindowPtr*)
{
    return false;
}

FileConversionUI& FileConversionUI::Get()
{
    FileConversionUI* ui = gInstalled.load();
    return ui ? *ui : gHeadless;
}

void FileConversionUI::Install(FileConversionUI* ui)
{
    gInstalled.store(ui);
}
