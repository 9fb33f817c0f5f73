#pragma once

#include <QString>

namespace platform {
class SettingsStore;
}

// Where the add command's dialog opens: the folder photos were last chosen from, kept
// in the settings store, else the user's Pictures folder, else home.
QString openFolder(platform::SettingsStore& store);
// Keeps the folder of a chosen photo for the next add.
void keepOpenFolder(platform::SettingsStore& store, const QString& chosenFile);
