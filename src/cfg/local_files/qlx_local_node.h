#pragma once
// A node of the local files tree: a group (a folder on disk) or a record file
// inside a group's folder. The tree keeps master nodes; the panel shows
// copies of them that reach their master through `source`.

#include "cfg/qlx_json_utils.h"
#include "utils/qlx_message.h"

#include <QString>
#include <memory>
#include <string>
#include <vector>

class QLXBaseData;
class QLXHistoryData;

// Whether a tree node is a record file or a folder; the device tree uses it too.
enum class QLXLocalNodeType { file, folder };

class LocalNode : public std::enable_shared_from_this<LocalNode>
{
public:
    explicit LocalNode(QString name = QString(), QLXLocalNodeType type = QLXLocalNodeType::folder);

    QString name; // a group's folder name; a file's name without ".tsv"
    QLXLocalNodeType type = QLXLocalNodeType::folder;
    bool visible = true; // the last search filter's verdict
    // Shown opened in the panel; not saved. Groups start open, so the records
    // of a group are in sight at every start until the user closes it.
    bool expanded = true;
    // A file's parsed record (a QLXHistoryData); shared by the master and its copies.
    std::shared_ptr<QLXBaseData> data;
    QString rootLocalPath; // root groups only: the folder holding the group's folder
    // Root groups only: the folder was missing at the load (an unplugged
    // drive); the group keeps its entry and is listed again once it is back.
    bool unavailable = false;
    // Files only: why the record could not be read (a translation key), at
    // the load or when its data had left memory; empty while it reads. The
    // row stays, greyed, with the chart list it had, and the next open tries
    // again.
    QString unreadable;
    // Files only: the "nodes.json" entries (as stored) of a record that has
    // not read since the load. Written on under the node's path until it
    // reads, is replaced or deleted; the record then opens with them.
    std::vector<std::string> storedCfg;
    // With `unreadable`: the reader's own words for what is wrong in the
    // file ("line 30: not a time: ..."), when it read the file at all.
    QLXMessage unreadableWhy;
    // Files only: the size and modification time the record file had when
    // its record was read. An open reads a file that changed since again.
    struct FileStamp
    {
        qint64 size = -1; // -1: no file, or not known
        qint64 modified = 0;
        bool operator==(const FileStamp &) const = default;
    };
    FileStamp readStamp;
    // The stamp of the file at `path` now. Touches nothing shared.
    static FileStamp stampOf(const QString &path);
    std::shared_ptr<LocalNode> source; // on a copy: the node it was copied from
    std::vector<std::shared_ptr<LocalNode>> children;
    // Weak, so a copy or a detached node kept elsewhere never points at a freed parent.
    std::weak_ptr<LocalNode> parent;

    std::shared_ptr<LocalNode> parentNode() const { return parent.lock(); }
    // The master this node stands for: its source, or itself on a master.
    LocalNode *master() { return source ? source.get() : this; }
    QLXHistoryData *historyData() const;
    bool isFile() const { return type == QLXLocalNodeType::file; }

    std::shared_ptr<LocalNode> copy() const;
    // Makes `node` a child at `index`, taking it from its old parent; nothing on a file.
    void insertChild(int index, const std::shared_ptr<LocalNode> &node);
    // Takes `node` out of the children; false when it is none of them.
    bool removeChild(const LocalNode *node);
    // A direct child has exactly this name.
    bool contains(const QString &childName) const;
    // The record of the file at `path` for a node named `name`; null when it
    // does not parse, with the reader's words for what is wrong in `why`.
    // Touches nothing shared, so a loader thread may run it.
    static std::shared_ptr<QLXHistoryData> parseRecord(const QString &name, const QString &path,
                                                       QLXMessage *why = nullptr);
    // The same, only checked (QLXHistoryData::checkFile): the record holds
    // no data, which is read at its first open.
    static std::shared_ptr<QLXHistoryData> checkRecord(const QString &name, const QString &path,
                                                       QLXMessage *why = nullptr);

    // A root group's entry in "local_manage.json".
    ojson toJson() const;
    // The settings record kept in "nodes.json", and its JSON text.
    ojson cfgJson() const;
    QString getConfig() const;
};
