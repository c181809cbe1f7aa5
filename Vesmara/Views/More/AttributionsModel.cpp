#include "AttributionsModel.h"

#include <QVariantMap>

#include <cstring>

namespace vesmara {

AttributionsModel::AttributionsModel(QObject* parent) : QAbstractListModel(parent) {}

void AttributionsModel::setServices(AppServices* services) {
    if (services == services_) return;
    services_ = services;
    setSections(services_ ? attributions(services_->bundle()) : std::vector<Dependency>{});
    emit servicesChanged();
}

void AttributionsModel::setSectionId(const QString& id) {
    if (id == sectionId_) return;
    sectionId_ = id;
    layOut();
}

void AttributionsModel::setSections(std::vector<Dependency> sections) {
    sections_ = std::move(sections);
    layOut();
}

void AttributionsModel::layOut() {
    beginResetModel();
    pieces_.clear();
    const std::string only = sectionId_.toStdString();
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        if (!only.empty() && sections_[s].id != only) continue;
        QStringList lines = QString::fromStdString(sections_[s].licenseText).split(u'\n');
        if (lines.size() > 1 && lines.back().isEmpty()) lines.removeLast();  // the text's closing line break
        const auto first = pieces_.size();
        for (qsizetype start = 0; start < lines.size(); start += linesPerPiece)
            pieces_.push_back({s, lines.mid(start, linesPerPiece).join(u'\n'), pieces_.size() == first, false});
        pieces_.back().isLast = true;
    }
    endResetModel();
    emit sectionsChanged();
}

QVariantList AttributionsModel::entries() const {
    QVariantList result;
    for (const auto& section : sections_) {
        const char* kind = section.kind == Dependency::Kind::dataSource ? "dataSource"
                           : section.kind == Dependency::Kind::library  ? "library"
                                                                        : "note";
        QString shown = QString::fromStdString(section.homepage);
        for (const auto* scheme : {"https://", "http://"})
            if (shown.startsWith(QLatin1String(scheme))) shown.remove(0, static_cast<qsizetype>(std::strlen(scheme)));
        if (shown.endsWith(u'/')) shown.chop(1);
        result.append(QVariantMap{
            {QStringLiteral("id"), QString::fromStdString(section.id)},
            {QStringLiteral("name"), QString::fromStdString(section.name)},
            {QStringLiteral("kind"), QString::fromLatin1(kind)},
            {QStringLiteral("licenseName"), QString::fromStdString(section.licenseName)},
            {QStringLiteral("homepage"), QString::fromStdString(section.homepage)},
            {QStringLiteral("homepageText"), shown},
            {QStringLiteral("description"), QString::fromStdString(section.description)},
            {QStringLiteral("hasLicenseText"), !section.licenseText.empty()},
        });
    }
    return result;
}

int AttributionsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant AttributionsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
    const auto& piece = pieces_[static_cast<std::size_t>(index.row())];
    const auto& section = sections_[piece.section];
    switch (role) {
    case SectionIdRole: return QString::fromStdString(section.id);
    case NameRole: return QString::fromStdString(section.name);
    case TextRole: return piece.text;
    case IsFirstRole: return piece.isFirst;
    case IsLastRole: return piece.isLast;
    default: return {};
    }
}

QHash<int, QByteArray> AttributionsModel::roleNames() const {
    return {{SectionIdRole, "sectionId"}, {NameRole, "name"}, {TextRole, "text"}, {IsFirstRole, "isFirst"},
            {IsLastRole, "isLast"}};
}

QStringList AttributionsModel::sectionNames() const {
    QStringList names;
    for (const auto& section : sections_) names << QString::fromStdString(section.name);
    return names;
}

QVariantMap AttributionsModel::get(int row) const {
    QVariantMap result;
    if (row < 0 || row >= count()) return result;
    const auto roles = roleNames();
    for (auto it = roles.begin(); it != roles.end(); ++it)
        result.insert(QString::fromLatin1(it.value()), data(index(row), it.key()));
    return result;
}

int AttributionsModel::firstRowOf(const QString& sectionId) const {
    for (std::size_t row = 0; row < pieces_.size(); ++row)
        if (pieces_[row].isFirst && sections_[pieces_[row].section].id == sectionId.toStdString())
            return static_cast<int>(row);
    return -1;
}

} // namespace vesmara
