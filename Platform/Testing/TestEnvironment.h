#pragma once

#include <QString>

// Helpers every test binary can use. The test main points HOME and the XDG folders at a
// private temporary folder before any test runs, so no test reads or writes the user's files.
namespace platform::testing {

// The private home folder of this test process.
QString temporaryHome();

// build/test-artifacts/<area>/<Suite.Test>/ (just <area>/ outside a running test), created on
// demand: files worth inspecting after a run.
QString artifactsDir(const QString& area);

// The source tree's Resources/ folder.
QString resourcesDir();

// The source tree's root (fixtures are committed under each folder's tests/).
QString sourceDir();

// Full path of an executable on PATH. The tools tests look for are independent checkers that
// scripts/install-deps installs: a missing one fails the running test (and returns an empty
// string), so a dropped package cannot turn a check off quietly.
QString findTool(const QString& name);

} // namespace platform::testing
