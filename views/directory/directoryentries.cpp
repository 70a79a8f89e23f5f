/*
 * Builds a directory list's rows from the store's contacts and fills the list and department
 * models from them. take() turns each new store list into entries sorted in directory order, each
 * holding a ready row, a case-folded search text and its category. fillRows() and
 * fillDepartments() work only from what take() kept, so take() must run first. fillRows() picks
 * entries by department filter and search, and the model asks for highlighted names per row
 * through markedName(). plainText() turns a shown name back into its text.
 */
#include "views/directory/directoryentries.h"

#include "app/stringlistmodel.h"
#include "app/utility.h"

#include <QSet>
#include <QStringBuilder>

#include <algorithm>

void DirectoryEntries::take(const QList<AddressContact>& list)
{
    // A list still sharing its data with the copy kept here cannot have been written since,
    // because Qt lists detach on write, so the entries built from it still stand.
    if (list.isSharedWith(m_directory) && m_entries.size() == list.size())
        return;
    m_directory = list;
    QList<Entry> entries;
    entries.reserve(list.size());
    for (const AddressContact& c : list) {
        Entry e;
        e.category = c.category;
        e.displayName = c.family_name + c.given_name;
        QString kana = c.family_name_kana;
        QString kana2 = c.given_name_kana;
        // The hiragana forms let a hiragana query find katakana readings. Folding once here means
        // fillRows() only folds the query.
        e.searchText = QStringList{c.family_name, kana, Utility::katakanaToHiragana(kana), c.given_name, kana2,
                                   Utility::katakanaToHiragana(kana2), c.sublabel}
                           .join(QChar::Null)
                           .toCaseFolded();
        // Status and numbers are copied only for RowDetail::WithNumbers. isStaff is true only for
        // the category "staffs".
        e.row = {Utility::gojuonSection(c.family_name, c.family_name_kana),
                 e.displayName.toHtmlEscaped(),
                 c.family_name_kana,
                 c.given_name_kana,
                 c.sublabel,
                 c.id,
                 m_detail == RowDetail::WithNumbers ? c.status : QString(),
                 m_detail == RowDetail::WithNumbers ? c.phone_numbers : QStringList(),
                 c.category == QLatin1String("staffs")};
        entries.append(std::move(e));
    }
    // The last key is the unescaped name, so escaping cannot change the order.
    sortInDirectoryOrder(entries, [](const QCollator& collator, const Entry& e) {
        return DirectoryOrderKey(collator, e.row.sec, e.row.name_kana, e.row.name_kana2, e.displayName);
    });
    m_entries = std::move(entries);
}

bool DirectoryEntries::passes(qsizetype i, const QString& filter, const QString& allRow) const
{
    static const QString external = QStringLiteral("社外");
    static const QString internal = QStringLiteral("社内");
    const Entry& e = m_entries.at(i);
    // An empty filter or the all row lets every department pass. The two fixed names are handled
    // below rather than matched as departments.
    if (e.row.depart.trimmed() != filter && !filter.isEmpty() && filter != allRow && filter != external &&
        filter != internal)
        return false;
    if (filter == external)
        return e.category == QLatin1String("contacts");
    if (filter == internal)
        return e.category == QLatin1String("staffs");
    return true;
}

bool DirectoryEntries::matches(qsizetype i, const QString& foldedQuery) const
{
    const QString& text = m_entries.at(i).searchText;
    // A query holding a NUL could match across two texts: look in each alone.
    if (!foldedQuery.contains(QChar::Null))
        return text.contains(foldedQuery);
    // A query such as "田\0中" then matches no entry, since no single text holds a NUL.
    const QStringList texts = text.split(QChar::Null);
    return std::any_of(texts.begin(), texts.end(), [&foldedQuery](const QString& t) { return t.contains(foldedQuery); });
}

QString DirectoryEntries::markedName(qsizetype i, const QString& search, const QString& fontTag) const
{
    const Entry& e = m_entries.at(i);
    const QString& name = e.displayName;
    // The search is matched as given, not folded, so a match found only after case folding keeps
    // the row but leaves the name unmarked.
    const qsizetype at = search.isEmpty() ? -1 : name.indexOf(search);
    if (at < 0)
        return e.row.name;
    const qsizetype n = search.size();
    const QStringView v(name);
    // Escaping only ever lengthens text, so equal lengths mean the escaped name is the raw name.
    if (e.row.name.size() == name.size()) // nothing in the name needs escaping
        return v.left(at) % fontTag % v.mid(at, n) % QLatin1String("</font>") % v.mid(at + n);
    // Each piece is escaped on its own so the mark cannot fall inside an entity such as "&amp;".
    return name.left(at).toHtmlEscaped() % fontTag % name.mid(at, n).toHtmlEscaped() % QLatin1String("</font>") %
           name.mid(at + n).toHtmlEscaped();
}

void DirectoryEntries::fillRows(AddressListModel* model, const QString& filter, const QString& allRow,
                                const QString& search, bool dark) const
{
    const QString query = search.toCaseFolded();
    QList<AddressListItem> rows;
    rows.reserve(m_entries.size());
    // shown[r] is the entry index behind model row r, which the name maker needs.
    QList<qsizetype> shown;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (!passes(i, filter, allRow) || (!query.isEmpty() && !matches(i, query)))
            continue;
        rows.append(m_entries.at(i).row);
        shown.append(i);
    }
    if (search.isEmpty()) {
        model->setRows(std::move(rows));
        return;
    }
    // Names are marked when the list shows them.
    const QString tag = highlightTag(dark);
    model->setRows(std::move(rows), [this, shown, tag, search](int row) {
        // A row past the list, or an entry gone since, yields an empty name.
        return row < shown.size() && shown.at(row) < m_entries.size() ? markedName(shown.at(row), search, tag)
                                                                       : QString();
    });
}

int DirectoryEntries::fillDepartments(StringListModel* model, const QString& allRow, QString& filter) const
{
    model->clear();
    if (m_entries.isEmpty())
        return -1;
    int chosen = -1;
    // The names offered, trimmed: matched whole, so "営業" is not hidden by
    // "営業部".
    QSet<QString> listed;
    // The fixed rows always take rows 0 to 2, so a department named like one of them is not
    // offered twice.
    for (const QString& fixed : {allRow, QStringLiteral("社外"), QStringLiteral("社内")}) {
        if (fixed == filter)
            chosen = model->rowCount();
        model->appendData(fixed, QString());
        listed.insert(fixed);
    }
    // Departments follow the store's order, not the sorted one, and only staff departments are
    // offered.
    for (const AddressContact& c : m_directory) {
        const QString depart = c.sublabel.trimmed();
        if (c.category != QLatin1String("staffs") || depart.isEmpty() || listed.contains(depart))
            continue;
        if (depart == filter)
            chosen = model->rowCount();
        // The indent sets departments apart in the combo box. The set and the filter hold trimmed
        // names.
        model->appendData(QStringLiteral("  ") + depart, QString());
        listed.insert(depart);
    }
    // A filter that is no longer offered falls back to the all row. For example, a filter naming a
    // department that has left the list returns 0 and clears the filter.
    if (chosen < 0) {
        chosen = 0;
        filter.clear();
    }
    return chosen;
}

QString DirectoryEntries::highlightTag(bool dark)
{
    return dark ? QStringLiteral("<font color=\"#7452FF\">") : QStringLiteral("<font color=\"#5A52CD\">");
}

QString DirectoryEntries::plainText(const QString& shown)
{
    // Shown names are escaped, so every "<" opens a mark of ours and every
    // "&" starts one of the four entities the escaping writes.
    static const std::pair<QLatin1String, QChar> entities[] = {{QLatin1String("&lt;"), u'<'},
                                                               {QLatin1String("&gt;"), u'>'},
                                                               {QLatin1String("&quot;"), u'"'},
                                                               {QLatin1String("&amp;"), u'&'}};
    QString out;
    out.reserve(shown.size());
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QChar c = shown.at(i);
        // A "<" with no closing ">" drops the rest of the text.
        if (c == u'<') {
            const qsizetype end = shown.indexOf(u'>', i);
            if (end < 0)
                break;
            i = end;
            continue;
        }
        // An "&" that starts none of the four entities is kept as it is.
        if (c == u'&') {
            const QStringView rest = QStringView(shown).mid(i);
            const auto* hit = std::find_if(std::begin(entities), std::end(entities),
                                           [&rest](const auto& e) { return rest.startsWith(e.first); });
            if (hit != std::end(entities)) {
                out += hit->second;
                // The loop's own increment then steps past the last character of the entity. For
                // example, "A&amp;B" becomes "A&B".
                i += hit->first.size() - 1;
                continue;
            }
        }
        out += c;
    }
    return out;
}
