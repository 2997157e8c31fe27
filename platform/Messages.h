#pragma once

// Message numbers and system-command values of the desktop the program was first written for.
// Our stand-ins keep them so that the logic built on them reads, and is tested, as it was meant.

#include <cstdint>

using HWND = std::uint32_t;  // a message window's handle (see MessageWindows); 0 is none
using UINT = std::uint32_t;
using DWORD = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

struct TMessage {
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};

inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUERYENDSESSION = 0x0011;  // 17
inline constexpr UINT WM_ENDSESSION = 0x0016;       // 22
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;    // 513
inline constexpr UINT WM_LBUTTONUP = 0x0202;      // 514
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;  // 515
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;    // 516
inline constexpr UINT WM_RBUTTONUP = 0x0205;      // 517
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;  // 518
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_USER = 0x0400;

inline constexpr UINT NIN_BALLOONSHOW = WM_USER + 2;       // 1026
inline constexpr UINT NIN_BALLOONHIDE = WM_USER + 3;       // 1027
inline constexpr UINT NIN_BALLOONTIMEOUT = WM_USER + 4;    // 1028
inline constexpr UINT NIN_BALLOONUSERCLICK = WM_USER + 5;  // 1029

inline constexpr WPARAM SC_MINIMIZE = 0xF020;
inline constexpr WPARAM SC_CLOSE = 0xF060;
inline constexpr WPARAM SC_RESTORE = 0xF120;
inline constexpr WPARAM SC_COMMAND_MASK = 0xFFF0;  // the four low bits are the system's own

// ShowWindow commands used on the application window.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_RESTORE = 9;
