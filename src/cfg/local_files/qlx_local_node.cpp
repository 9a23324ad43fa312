/*
 * Builds and edits the nodes of the local files tree and turns record files into records. A copied
 * tree shares the record pointers and links each node back to the one it came from, so a lookup on
 * a copy ends at its master. Insertion and removal keep a parent's child list and the child's weak
 * parent link in step. Parsing and checking share one reader that reports failure as a null
 * record, and the JSON methods produce the stored entries.
 */
#include "cfg/local_files/qlx_local_node.h"

#include "data/qlx_history_data.h"
#include "data/qlx_history_factory.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>

LocalNode::LocalNode(QString name, QLXLocalNodeType type) : name(std::move(name)), type(type) {}

QLXHistoryData *LocalNode::historyData() const
{
    // Through the master: a copy made before the record came has it too.
    const LocalNode *m = this;
    // A copy of a copy has a source that is itself a copy, so one step may not reach the master.
    while (m->source)
        m = m->source.get();
    return dynamic_cast<QLXHistoryData *>(m->data.get());
}

std::shared_ptr<LocalNode> LocalNode::copy() const
{
    auto out = std::make_shared<LocalNode>(name, type);
    out->data = data;
    out->visible = visible;
    out->rootLocalPath = rootLocalPath;
    out->unavailable = unavailable;
    out->unreadable = unreadable;
    out->unreadableWhy = unreadableWhy;
    out->expanded = expanded;
    // The source link owns its node, so a master outlives its removal from the tree while a copy
    // remains. The node must already be held by a shared_ptr, or shared_from_this throws.
    out->source = std::const_pointer_cast<LocalNode>(shared_from_this());
    out->children.reserve(children.size());
    for (const auto &c : children) {
        auto cc = c->copy();
        cc->parent = out;
        out->children.push_back(std::move(cc));
    }
    return out;
}

void LocalNode::insertChild(int index, const std::shared_ptr<LocalNode> &node)
{
    if (isFile() || !node || node.get() == this)
        return;
    auto self = shared_from_this();
    if (auto old = node->parentNode()) {
        // The index counts places before the node is taken out. Moving A to 2 in A, B, C lowers it
        // to 1, which gives B, A, C.
        if (old == self) {
            const auto it = std::find(children.begin(), children.end(), node);
            if (it != children.end() && int(it - children.begin()) < index)
                --index;
        }
        old->removeChild(node.get());
    }
    node->parent = self;
    index = std::clamp(index, 0, int(children.size()));
    children.insert(children.begin() + index, node);
}

bool LocalNode::removeChild(const LocalNode *node)
{
    const auto it =
        std::find_if(children.begin(), children.end(), [node](const auto &c) { return c.get() == node; });
    if (it == children.end())
        return false;
    (*it)->parent.reset();
    children.erase(it);
    return true;
}

bool LocalNode::contains(const QString &childName) const
{
    return std::any_of(children.begin(), children.end(), [&](const auto &c) { return c->name == childName; });
}

namespace {
std::shared_ptr<QLXHistoryData> readRecord(const QString &name, const QString &path, bool keep,
                                           QLXMessage *why)
{
    QLXMessage reason;
    const auto app = QLXBaseData::loadAppType(path, &reason);
    std::shared_ptr<QLXHistoryData> record;
    if (app) {
        record = qlxCreateHistoryData(*app, name, QString(), path);
        bool ok = false;
        try {
            ok = keep ? record->loadFile(path) : record->checkFile(path);
            reason = record->loadReason();
        } catch (const std::exception &e) {
            reason = QLXMessage(QString::fromUtf8(e.what()));
        } catch (...) {
            // An exception of unknown type has no text, so the caller gets null with an empty
            // reason.
            reason.clear();
        }
        if (!ok)
            record.reset();
    }
    if (why)
        *why = record ? QLXMessage() : reason;
    return record;
}
} // namespace

LocalNode::FileStamp LocalNode::stampOf(const QString &path)
{
    const QFileInfo info(path);
    // A missing file or a folder gives size -1, which no existing file's stamp equals.
    if (!info.isFile())
        return {};
    return {info.size(), info.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch()};
}

std::shared_ptr<QLXHistoryData> LocalNode::parseRecord(const QString &name, const QString &path,
                                                       QLXMessage *why)
{
    return readRecord(name, path, true, why);
}

std::shared_ptr<QLXHistoryData> LocalNode::checkRecord(const QString &name, const QString &path,
                                                       QLXMessage *why)
{
    return readRecord(name, path, false, why);
}

ojson LocalNode::toJson() const
{
    ojson j = ojson::object();
    j["name"] = qlxjson::toStd(name);
    j["rootLocalPath"] = qlxjson::toStd(rootLocalPath);
    return j;
}

ojson LocalNode::cfgJson() const
{
    ojson j = ojson::object();
    j["cfg"] = "cfg";
    const auto *record = historyData();
    // Without a record the value is the text "null", not a JSON null.
    j["data"] = record ? qlxjson::toStd(record->toString()) : std::string("null");
    return j;
}

QString LocalNode::getConfig() const
{
    // Invalid UTF-8 is replaced, where the default handler would throw.
    return qlxjson::toQString(cfgJson().dump(-1, ' ', false, ojson::error_handler_t::replace));
}
