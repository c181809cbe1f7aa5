#include "ReferenceRow.h"

#include "Platform/Bundle.h"

#include <QVariantMap>

namespace vesmara {

QUrl referenceUrl(const QString& text) {
    return QUrl(text, QUrl::StrictMode);
}

bool isWebAddress(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

std::vector<ReferenceRow> referenceRows(const std::vector<std::string>& references, const platform::Bundle& bundle) {
    const QString format = QString::fromStdString(bundle.localizedString("%lld. %@"));
    std::vector<ReferenceRow> rows;
    rows.reserve(references.size());
    int number = 0;
    for (const auto& reference : references) {
        ReferenceRow row;
        row.number = ++number;
        const QString text = QString::fromStdString(reference);
        row.url = referenceUrl(text);
        row.shownAddress = row.url.isValid() && !row.url.host().isEmpty() ? row.url.host() : text;
        row.opensInApp = isWebAddress(row.url);
        row.text = QString(format)
                       .replace(QLatin1String("%lld"), QString::number(row.number))
                       .replace(QLatin1String("%@"), row.shownAddress);
        rows.push_back(std::move(row));
    }
    return rows;
}

QVariantList referenceItems(const std::vector<ReferenceRow>& rows) {
    QVariantList items;
    for (const auto& row : rows)
        items.append(QVariantMap{
            {QStringLiteral("number"), row.number},
            {QStringLiteral("shownAddress"), row.shownAddress},
            {QStringLiteral("text"), row.text},
            {QStringLiteral("url"), row.url.toString()},
            {QStringLiteral("opensInApp"), row.opensInApp},
        });
    return items;
}

} // namespace vesmara
