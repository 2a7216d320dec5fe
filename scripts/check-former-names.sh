#!/bin/bash
# Lists every use, in the product's sources, of a name the code carried over
# from the platform the design came from, and fails when there is one.
# Folder READMEs may name them in their "Former name" columns; tests and
# benches are not product code.
root=${1:-$(dirname "$0")/..}
cd "$root" || exit 2
names='LSoundPlayerLLCA|LSoundRecLLCA|LQTDecode|LQTDecodeSoundSourceBase|LBundle|LCFString|LCFURL|LPlist'
names+='|LMacPasteBoard|LMacBubbleTip|LMacApplicationObserver|LMacKeyDialog|LCGImageRefStreamWriter'
names+='|LCGImageRefReader|LProcessCGImageLoad|LProcessCGImageFormatLoad|LProcessCGImageSave'
names+='|LCGImageSaveWriteImage|LGetMacFontID|LGetMacFontName|LRevealInFinder|OpaqueWindowPtr'
names+='|EvSetMetalLook|_GetControlPositionMac|LIsApplicationBundled|GetApplicationBundleInstallFolder'
names+='|_InstallFilesFromBundleInstallFolder|GetRefFromBundleRefTxt'
names+='|LComponentInstallBundledComponentsFromResourcesFolder|kMacResourceFolderPrefix[A-Za-z]*'
names+='|kBundleExtension|LIsDotAppFile|CopyAppleFormat|PasteAppleFormat|HasAppleFormat'
names+='|kModCommand|kModOption|kModControl|LToFSSpec|FSSpec|[A-Za-z]*ProcessSerialNumber[A-Za-z]*'
pattern="(^|[^A-Za-z0-9])($names)([^A-Za-z0-9]|\$)"
folders=(app audio core dj gui image media platform services tools share cmake CMakeLists.txt)
found=$(grep -rnE --exclude='*.md' "$pattern" "${folders[@]}" 2>/dev/null)
# The scheduler's units were once named like launch agents; only the code
# that removes such units may still say so.
found+=$(grep -rn --exclude='*.md' 'com\.orvsoftware\.vorn\.schedule' "${folders[@]}" 2>/dev/null |
         grep -v 'kFormerLabelFormat = \|("com\.orvsoftware\.vorn\.schedule\.<name>")')
if [ -n "$found" ]; then
    echo "Former names are back in the product's sources:"
    echo "$found"
    exit 1
fi
echo "No former names in the product's sources."
