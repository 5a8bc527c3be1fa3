/*
 * Translates between Win32 clipboard format numbers and MIME type names. HTML and PNG have fixed
 * names on both sides; other types are registered under the MIME name itself, so that name comes
 * back when the number is translated again.
 */
#include "vistral/ui/win32/clipboardFormats.hpp"

#include "vistral/ui/win32/textConversion.hpp"

namespace vistral::ui::win32 {

namespace {

// Windows gives the same number for the same name, so one registration serves the whole process.
UINT htmlFormat() {
    static const UINT format = RegisterClipboardFormatW(L"HTML Format");
    return format;
}

UINT pngFormat() {
    static const UINT format = RegisterClipboardFormatW(L"PNG");
    return format;
}

}  // namespace

std::string mimeTypeForClipboardFormat(UINT format) {
    if (format == CF_UNICODETEXT || format == CF_TEXT) return "text/plain;charset=utf-8";
    wchar_t name[256];
    const int length = GetClipboardFormatNameW(format, name, 256);
    if (length <= 0) return {};
    const std::wstring registered(name, static_cast<std::size_t>(length));
    if (registered == L"HTML Format") return "text/html";
    if (registered == L"PNG") return "image/png";
    return toUtf8(name, static_cast<std::size_t>(length));
}

UINT clipboardFormatForMimeType(const std::string& mimeType) {
    // Both spellings share one format, so "text/plain" reads back as "text/plain;charset=utf-8".
    if (mimeType == "text/plain" || mimeType == "text/plain;charset=utf-8") return CF_UNICODETEXT;
    if (mimeType == "text/html") return htmlFormat();
    if (mimeType == "image/png") return pngFormat();
    const std::wstring name = toUtf16(mimeType.data(), mimeType.size());
    return RegisterClipboardFormatW(name.c_str());
}

}  // namespace vistral::ui::win32
