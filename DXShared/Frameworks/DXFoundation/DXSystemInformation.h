#pragma once

// The running system and movie toolbox, the user's real home folder and other
// applications' preferences. Version words are the compatibility words of Gestalt (the
// system answers 10.9.5 so that every "or higher" test passes); the texts name the real
// Linux system. Every value is computed once per process, on first use, from any thread.

#include <QString>
#include <QVariant>

#include <cstdint>

QString DXSystemVersionString();    // "Debian GNU/Linux 12 (bookworm) (6.1.0-18-amd64)"
QString DXQuickTimeVersionString(); // the movie toolbox's version text; null without one
int32_t DXSystemVersionNumber();    // 0x1095
int32_t DXQuickTimeVersionNumber(); // 0 when no movie toolbox registered its word

bool DXRunningOnLeopardOrHigher();
bool DXRunningOnSnowLeopardOrHigher();
bool DXRunningOnLionOrHigher();
bool DXRunningOnMountainLionOrHigher();
bool DXRunningOnMavericksOrHigher();

// True inside an application sandbox; on Linux, a Flatpak sandbox ("/.flatpak-info").
bool DXIsSandboxed();

// The user's real home folder from the user database, whatever HOME says.
QString DXHomeDirectory();
// The per-application home of a sandboxed application: ~/.var/app/<identifier> (the main
// bundle's identifier when identifier is null).
QString DXApplicationContainerHomeDirectory(const QString& identifier = QString());

// Another application's preference value: its defaults file in the configuration folder,
// else the one under the real home's configuration folder, else the one in its container;
// an invalid QVariant when none has the key.
QVariant DXPreferencesCopyAppValue(const QString& key, const QString& applicationIdentifier);
