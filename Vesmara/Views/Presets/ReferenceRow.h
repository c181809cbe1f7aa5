#pragma once

#include <QString>
#include <QUrl>
#include <QVariantList>

#include <string>
#include <vector>

namespace vesmara {

namespace platform { class Bundle; }

// One row of a preset's reference list: "1. example.com". The row shows
// the address's host when the text is an address with a host, else the text
// itself; rows go by position, so two equal references are two rows.
struct ReferenceRow {
    int number = 0;
    // The text the row shows after the number.
    QString shownAddress;
    // The whole row text, from the string table's format "%lld. %@".
    QString text;
    // The address the text parses as; invalid when it does not parse.
    QUrl url;
    // Whether a tap opens the in-app browser: only web addresses (http or
    // https with a host) do. Anything else, a bare word included, does
    // nothing when tapped.
    bool opensInApp = false;
};

// The address a reference text parses as (strictly: spaces and other
// characters an address cannot hold make it no address); invalid when it
// does not parse.
QUrl referenceUrl(const QString& text);
// Whether the in-app browser may show the address: http or https with a
// host. It shows nothing else (no local files, no other schemes).
bool isWebAddress(const QUrl& url);

std::vector<ReferenceRow> referenceRows(const std::vector<std::string>& references, const platform::Bundle& bundle);
// The rows as QML reads them: number, shownAddress, text, url, opensInApp.
QVariantList referenceItems(const std::vector<ReferenceRow>& rows);

} // namespace vesmara
