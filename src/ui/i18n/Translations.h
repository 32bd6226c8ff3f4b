#pragma once

class QCoreApplication;

namespace ui {

// Every text the user reads is looked up by its English wording, and all of them in ONE context, "Orvinta", so a
// text used on two screens is one entry of the string tables:
//   QML:  qsTranslate("Orvinta", "History")        (not qsTr, whose context would be the file's name)
//   C++:  QCoreApplication::translate("Orvinta", "History")
// A text with a value carries Qt's placeholder in the value's place, and the value is filled in after the lookup:
//   qsTranslate("Orvinta", "Version %1 is available.").arg(version)
// Data shown to the user (recognized and translated lines, names, e-mail addresses, failure messages that come
// with an error) is shown as it is and never looked up.
//
// The engine and the services, which know nothing of the views, look their texts up under their own contexts
// (an error's class name: "AudioCaptureError", "LegacyTranscriber", ...).
//
// The English wording names another operating system's places in a few texts ("Show Log File in Finder",
// "System Settings > Privacy & Security > ..."). The Linux English table, i18n/orvinta_en.ts, rewrites exactly
// those, each under the context its code looks it up in, into what a Linux user sees and does; every other text
// shows its key. Tables for other languages, i18n/orvinta_<language>.ts, would be added beside it.
inline constexpr char textContext[] = "Orvinta";

// Installs the Linux English table, and over it the table of the user's language when there is one.
// Call once, right after the application object is made.
void installTranslations(QCoreApplication &application);

} // namespace ui
