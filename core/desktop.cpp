/*
 * Passes each request to the installed opener, or to QDesktopServices when none is set; files go
 * the same way as local-file URLs.
 */
#include "core/desktop.h"

#include <QDesktopServices>

namespace desktop {

namespace {
Opener& opener() {
    static Opener o;
    return o;
}
} // namespace

void setOpener(Opener o) {
    opener() = std::move(o);
}

bool openUrl(const QUrl& url) {
    if (opener()) return opener()(url);
    return QDesktopServices::openUrl(url);
}

bool openFile(const QString& path) {
    return openUrl(QUrl::fromLocalFile(path));
}

} // namespace desktop
