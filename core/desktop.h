#pragma once
#include <QUrl>
#include <functional>

// Opens a file or address with the program the desktop associates with it. A test
// installs an opener that records what would have been opened instead.
namespace desktop {

using Opener = std::function<bool(const QUrl&)>;

void setOpener(Opener opener); // an empty opener restores the desktop's own
// True when the desktop (or the test's opener) took the request.
bool openUrl(const QUrl& url);
bool openFile(const QString& path);

} // namespace desktop
