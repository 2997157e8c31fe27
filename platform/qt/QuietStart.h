#pragma once

// What Qt and the web engine print on every start of this program without any fault behind it,
// kept off standard error (and so off the journal), so that a warning there means something:
// - "QXcbIntegration: Cannot create platform OpenGL context, neither GLX nor EGL are enabled"
//   and "No suitable graphics backend found": the program asks Qt's X11 platform for no OpenGL
//   (it draws in software, see PlatformChoice.h), and Qt and the engine say so on each start;
// - the engine's start-up report (category qt.webenginecontext, info), which
//   QT_LOGGING_RULES="qt.webenginecontext.info=true" brings back.
// Every other message goes on to the handler that was there before, as it was.
// Call first thing in main, before the application object is made.
void InstallQuietStart();
