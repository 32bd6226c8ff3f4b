#pragma once

#include <QString>

namespace core {

// Where this application keeps its files. The application name is "Orvinta" and the organization name is empty,
// so the data folder is ~/.local/share/Orvinta and the configuration folder ~/.config/Orvinta.
namespace AppPaths {

// Sets the application and organization names that the folders are derived from. Call before anything else.
void configureApplication();
// The application's data folder (created when missing).
QString dataDir();
// The application's configuration folder (created when missing).
QString configDir();

} // namespace AppPaths

} // namespace core
