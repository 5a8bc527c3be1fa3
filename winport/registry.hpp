#pragma once
// The registry values the program reads. There is no registry here: each known value is answered
// from the desktop's own setting, or from a value a test put in place.
#include <optional>
#include <string>

#include "winport/base.hpp"

struct HKEY__;
using HKEY = HKEY__*;
using LSTATUS = LONG;

inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001));

constexpr DWORD RRF_RT_REG_DWORD = 0x00000010;
constexpr DWORD REG_DWORD = 4;
#define ERROR_MORE_DATA 234L
#define ERROR_UNSUPPORTED_TYPE 1630L

LSTATUS RegGetValueW(HKEY key, LPCWSTR subKey, LPCWSTR valueName, DWORD flags, DWORD* type, void* data,
                     DWORD* dataSize);

namespace winport {

// Puts a DWORD value in place of the desktop's answer (empty: the value is missing).
void setRegistryDword(const std::wstring& subKey, const std::wstring& valueName, std::optional<DWORD> value);

}  // namespace winport
