#pragma once

// Whether a URL's host can be reached, asked before anything is sent to it. (The file is
// not called Reachability.h: that name belongs to the platform's network monitor.)

#include <QUrl>

namespace Reachability {

// A URL without host: whether it is a file URL. Otherwise YES when the host name resolves
// and the kernel has a route to one of its addresses; NO when it does not resolve or no
// route leads there. Blocks while the name is resolved.
bool isHostReachable(const QUrl& url);

// YES when the URL has a host and the network it needs is up: always for a loopback host,
// otherwise while some interface other than loopback is up with an address.
bool isNetworkConnectionUp(const QUrl& url);

// There is no interactive network diagnosis on this system: logs that (domain 127, level 2)
// and answers YES, as when no diagnosis could be created.
bool showNetworkDiagnostics(const QUrl& url);

} // namespace Reachability
