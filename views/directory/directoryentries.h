#pragma once
#include "settings/addresscontact.h"
#include "views/directory/addresslistmodel.h"

#include <QList>
#include <QString>

class StringListModel;

// The directory as a list shows it, worked out once per fetch: every entry's
// row in directory order (sections, then readings), its category and the
// texts a search looks in. A keystroke or a department choice then only
// filters.
class DirectoryEntries
{
public:
    // What a row carries besides the names: the transfer picker dials the
    // entry's numbers and shows its status; the directory list shows neither.
    enum class RowDetail { WithNumbers, NamesOnly };

    explicit DirectoryEntries(RowDetail detail = RowDetail::WithNumbers) : m_detail(detail) {}

    // Takes the store's list; does nothing when it is the list taken last.
    void take(const QList<AddressContact>& list);
    const QList<AddressContact>& directory() const { return m_directory; }
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }

    // Shows in `model` the rows of the entries that pass `filter` (see
    // `passes`) and, when `search` is not empty, hold it (see `matches`);
    // their names marked for the appearance (`dark`) when the list shows them.
    void fillRows(AddressListModel* model, const QString& filter, const QString& allRow, const QString& search,
                  bool dark) const;

    // Fills `model` with the rows of the department filter: `allRow`, "社外"
    // and "社内", then each staff department once, in directory order,
    // trimmed and indented by two blanks (never again under the name of a
    // row before it). Returns the row named `filter`; -1, with the model
    // left empty, for an empty directory. A filter no row is named any more
    // (its department left the directory) becomes "" and the row 0: the box
    // and the list it filters always agree.
    int fillDepartments(StringListModel* model, const QString& allRow, QString& filter) const;

    // The opening tag that marks a search hit in a name, per appearance.
    static QString highlightTag(bool dark);
    // The text a shown name stands for: the marks taken out and the escaping
    // undone. Text without markup comes back as it is.
    static QString plainText(const QString& shown);

private:
    struct Entry
    {
        QString category;
        QString displayName; // family + given name, plain
        QString searchText;  // the seven texts, case-folded, NUL between them
        AddressListItem row; // its name escaped (a name is text, never markup)
    };

    // Whether the entry passes the category/department filter: `filter` is
    // the chosen combo row without its indent; `allRow` (the first row),
    // "社外", "社内" and "" choose by category or not at all, any other
    // text the entries of that department.
    bool passes(qsizetype i, const QString& filter, const QString& allRow) const;
    // Whether the entry holds `foldedQuery` (case-folded) in its names, their
    // readings (also as hiragana) or its department. Matched literally.
    bool matches(qsizetype i, const QString& foldedQuery) const;
    // The shown name with the first occurrence of `search`, as typed, marked
    // by `fontTag` ... "</font>"; the escaped name when it does not occur.
    QString markedName(qsizetype i, const QString& search, const QString& fontTag) const;

    RowDetail m_detail;
    QList<AddressContact> m_directory;
    QList<Entry> m_entries;
};
