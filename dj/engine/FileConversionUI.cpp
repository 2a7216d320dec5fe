/*
 * Supplies the answers used while no window layer is installed, and the atomic pointer through
 * which Get finds the installed one.
 */
#include "FileConversionUI.h"

#include "LProcessInterfaceVoid.h"

#include <atomic>

namespace {
FileConversionUI gHeadless;
std::atomic<FileConversionUI*> gInstalled{nullptr};
} // namespace

int FileConversionUI::RunAlert(LWindow*, const char*, const char*, const char*, const char*, const char*,
                               bool& checked)
{
    checked = false;
    return kAlertContinue;
}

LProcessResult FileConversionUI::RunCopyDialog(LWindow*, const char*, LPRSourceToSink& job)
{
    LProcessInterfaceVoid unwatched;
    return Process(unwatched, job);
}

bool FileConversionUI::PromptRawFormat(const char*, LWindow*)
{
    return false;
}

FileConversionUI& FileConversionUI::Get()
{
    FileConversionUI* ui = gInstalled.load();
    // The reference is used after the pointer was read, so an implementation being replaced must
    // outlive the calls already using it.
    return ui ? *ui : gHeadless;
}

void FileConversionUI::Install(FileConversionUI* ui)
{
    gInstalled.store(ui);
}
