/*
 * Lets the user pick a group and record files, then imports the files into that group. The
 * observable `files` is the only source of the visible list: picking and removing change it, and
 * its notifier rebuilds the rows. confirm() checks the input, shows the loading layer and starts
 * runImport() after a short pause with copies of all it needs. From there the import no longer
 * depends on the dialog, which may close while files are read or a question is open.
 */
#include "pages/local/qlx_local_add_file.h"

#include "cfg/local_files/qlx_local_manage.h"
#include "cfg/qlx_config.h"
#include "report/qlx_report_data.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/button/qlx_label_buttons.h"
#include "utils/custom_toast/qlx_toast_util.h"
#include "utils/qlx_functions.h"
#include "utils/widgets/qlx_select_box.h"
#include "utils/widgets/qlx_style.h"
#include "utils/widgets/qlx_text.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QColor kLinkColor = QColor::fromRgba(0xFF2196F3);

// Asks before good files take the place of records that cannot be read.
QWidget *replaceQuestion(const QStringList &names)
{
    auto *text = new QLabel;
    text->setObjectName(QStringLiteral("replaceQuestion"));
    text->setTextFormat(Qt::PlainText); // the names are the user's
    text->setWordWrap(true);
    text->setFixedWidth(450);
    text->setFont(QLXText::textStyle14w400(Qt::black).font());
    text->setText(
        QLXReportData::getTranslateStr(QStringLiteral("这些记录无法读取, 是否用导入的同名文件替换?")) +
        QLatin1Char('\n') + QLXFunctions::visibleText(names.join(QStringLiteral(", "))));
    return text;
}

// Takes its values as parameters: it outlives the dialog and the timer's lambda.
QCoro::Task<void> runImport(QLXToastUtil::Close closeLoading, QString group, QStringList paths,
                            std::function<void()> close, QLXLocalTreeHooks tree)
{
    // `m` is null without a configuration, and `import` then keeps its default values. The blocks
    // below use `m` unchecked once groupFound is true, so that flag must be false by default.
    auto *config = QLXConfig::to();
    auto *m = config ? config->qlxLocalManage.get() : nullptr;
    QLXLocalManage::Import import;
    if (m)
        import = co_await m->addFileNodes(group, paths);
    // The loading layer goes before the question and the result messages, since the answer can
    // take any length of time.
    if (closeLoading)
        closeLoading();
    if (import.groupFound && !import.replaceable.empty()) {
        // The files to replace are moved out, because replaceFileNodes() takes them over later;
        // the clear() leaves the moved-from list in a known, empty state.
        std::vector<QLXLocalManage::Chosen> chosen = std::move(import.replaceable);
        import.replaceable.clear();
        QStringList names;
        // Only the last suffix and the folder are dropped: "/data/a.b.tsv" is shown as "a.b".
        for (const auto &c : chosen)
            names << QFileInfo(c.path).completeBaseName();
        const bool yes = co_await QLXToastUtil::askConfirm(replaceQuestion(names), QStringLiteral("替换"),
                                                           QStringLiteral("替换文件"), 400);
        // The tree lives for the run; the dialog may be gone by now. A "no"
        // is the user's choice, not a failure: those files are left out
        // without an error of their own.
        if (yes) {
            // The second step is added to the first, so one message covers both: 3 files imported
            // and 2 replaced count as 5, and the errors of both runs form one list.
            const auto replaced = m->replaceFileNodes(group, std::move(chosen));
            import.errors.insert(import.errors.end(), replaced.errors.begin(), replaced.errors.end());
            import.imported += replaced.imported;
        }
    }
    if (import.groupFound) {
        // Errors win over success: with 4 files imported and 1 failed, only the error list
        // appears. The last message is for a run with neither, such as when every file was left
        // out by a "no".
        if (!import.errors.empty())
            QLXFunctions::showErrorListMsg(import.errors);
        else if (import.imported > 0)
            QLXFunctions::showToast(QStringLiteral("导入成功"));
        else
            QLXFunctions::showToast(QStringLiteral("未导入任何文件"));
        // The node is looked up after the import and expanded before the redraw, so the redraw
        // already shows it open. Both hooks may be empty.
        if (auto g = m->getNode(group); g && tree.expand)
            tree.expand(g);
        if (tree.redraw)
            tree.redraw();
    }
    // Reached on every path, also when the group was not found, so the dialog closes in each case.
    if (close)
        close();
}

// The "选择文件" link: a translated blue text that reacts to a click.
class LinkText : public QLXText
{
public:
    LinkText(const QString &key, std::function<void()> onTap, QWidget *parent)
        : QLXText(key, QLXText::textStyle14w400(kLinkColor), Qt::AlignLeft | Qt::AlignVCenter, parent),
          m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // Other mouse buttons do nothing, and an empty action is allowed.
        if (e->button() == Qt::LeftButton && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

// The framed list of chosen files.
class FilesFrame : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        qlxstyle::paintFrame(p, rect(), qlxstyle::black70, Qt::white, 6);
    }
};
} // namespace

int &QLXLocalAddFile::importDelayMs()
{
    // Returned by reference, so a caller can assign to it; the value is shared by all dialogs, and
    // confirm() reads it at each start.
    static int ms = 200;
    return ms;
}

QLXLocalAddFile::QLXLocalAddFile(double width, double height, std::function<void()> onClose,
                                 QStringList groupList, QString parent, QLXLocalTreeHooks tree,
                                 QWidget *parentWidget)
    : QWidget(parentWidget), m_onClose(std::move(onClose)), m_groupList(std::move(groupList)),
      m_tree(std::move(tree))
{
    // `parent` is the name of the group chosen at first; the Qt parent is `parentWidget`.
    parentGroup.set(parent);
    QWidget *content = qlxlocal::buildFrame(
        this, width, height, QMargins(100, 20, 100, 20),
        [this] {
            // A copy is called because closing may delete this dialog, and with it m_onClose,
            // while the function is still running.
            if (auto fn = m_onClose)
                fn();
        },
        [this] { confirm(); });
    m_col = new QVBoxLayout(content);
    // The margins move from the widget to the layout. They must be read before they are zeroed,
    // and leaving both would add them up: 100 + 100 = 200 px on the left and right.
    m_col->setContentsMargins(content->contentsMargins());
    content->setContentsMargins(0, 0, 0, 0);
    m_col->setSpacing(0);

    QLXSelectBoxOptions so;
    so.width = 400;
    so.height = 40;
    so.items = m_groupList;
    so.value = parent;
    so.onChanged = [this](int index, const QString &) {
        // An index outside the list, such as -1 for no selection, leaves the group as it was.
        if (index >= 0 && index < m_groupList.size())
            parentGroup.set(m_groupList[index]);
    };
    m_group = new QLXSelectBox(so);
    m_col->addWidget(new QLXRowLabelButton(QStringLiteral("上级分组"), m_group, 80,
                                           QLXText::textStyle14w400(QColor::fromRgba(0xCC000000)), content),
                     0, Qt::AlignLeft);
    m_col->addSpacing(10);
    m_pick = new LinkText(
        QStringLiteral("选择文件"), [this] { pickFiles(); }, content);
    m_pick->setObjectName(QStringLiteral("pickFiles"));
    m_col->addWidget(m_pick, 0, Qt::AlignLeft);
    m_col->addSpacing(10);
    // This stretch must stay the last item: it keeps the rows at the top, and rebuildFiles() finds
    // its place by counting back from it.
    m_col->addStretch(1);

    // Connected last, since rebuildFiles() needs both m_col and m_pick.
    connect(files.notifier(), &ObservableNotifier::changed, this, [this] { rebuildFiles(); });
}

QCoro::Task<void> QLXLocalAddFile::pickFiles()
{
    // A second click while the file dialog is open is ignored, so only one is open per import
    // dialog.
    if (m_picking)
        co_return;
    m_picking = true;
    QPointer<QLXLocalAddFile> self(this);
    const QStringList extensions{QStringLiteral("tsv")};
    // Named, not built inside the co_await: GCC 12 destroys such temporaries twice.
    std::function<QCoro::Task<void>(QString)> callback = [self](QString path) -> QCoro::Task<void> {
        if (self)
            self->_openFileCallBack(path);
        co_return;
    };
    co_await QLXFunctions::openFilePicker(std::move(callback), extensions);
    // The wait can outlast this dialog, so the flag is reset only through `self`.
    if (self)
        self->m_picking = false;
}

void QLXLocalAddFile::_openFileCallBack(const QString &path)
{
    const auto &items = files.items();
    // Paths are compared as plain text. One already listed changes nothing, so no rebuild is
    // triggered.
    if (std::find(items.begin(), items.end(), path) == items.end())
        files.append(path);
}

void QLXLocalAddFile::rebuildFiles()
{
    // The old list leaves the layout at once, so the count used for the insert below is right, but
    // it is deleted later because one of its widgets may still be handling an event.
    if (m_filesWidget) {
        m_col->removeWidget(m_filesWidget);
        m_filesWidget->deleteLater();
        m_filesWidget = nullptr;
    }
    if (files.isEmpty())
        return;
    auto *frame = new FilesFrame(m_pick->parentWidget());
    frame->setObjectName(QStringLiteral("filesWidget"));
    auto *outer = new QVBoxLayout(frame);
    // One pixel stays free on each side, or the scroll area would cover the painted border.
    outer->setContentsMargins(1, 1, 1, 1);
    auto *scroll = new QScrollArea(frame);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(10, 6, 10, 6);
    rows->setSpacing(4);
    for (const QString &path : files.items()) {
        auto *row = new QWidget(list);
        row->setObjectName(QStringLiteral("fileRow"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto *label = new QLabel(row);
        label->setTextFormat(Qt::PlainText); // a path as chosen, never rich text
        label->setText(path);
        label->setFont(QLXText::textStyle14w400(QColor::fromRgba(0xCC000000)).font());
        h->addWidget(label, 1);
        QLXIconButton::Options io;
        io.image = QStringLiteral("images/delete.png");
        io.hoverImage = QStringLiteral("images/delete.png");
        io.tooltip = QStringLiteral("删除"); // the table keys are Chinese phrases
        io.width = 24;
        io.height = 24;
        // `path` is captured by value, as the loop's reference ends with the loop and the list
        // changes on removal. With `this` as its context the timer does nothing once the dialog is
        // gone.
        io.onTap = [this, path] {
            // After the button's own click handling: the list is rebuilt.
            QTimer::singleShot(0, this,
                               [this, path] { files.removeIf([&](const QString &p) { return p == path; }); });
        };
        auto *del = new QLXIconButton(io, row);
        del->setObjectName(QStringLiteral("removeFile"));
        h->addWidget(del);
        rows->addWidget(row);
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    outer->addWidget(scroll);
    m_filesWidget = frame;
    // The place is just before the closing stretch: the layout holds group row, gap, link, gap and
    // stretch, so a count of 5 gives index 4.
    m_col->insertWidget(m_col->count() - 1, frame, 1);
}

void QLXLocalAddFile::confirm()
{
    if (parentGroup.value().isEmpty()) {
        QLXFunctions::showToast(QStringLiteral("上级分组不能为空"));
        return;
    }
    if (files.isEmpty()) {
        QLXFunctions::showToast(QStringLiteral("请选择导入文件"));
        return;
    }
    auto closeLoading = QLXToastUtil::showLoading(QStringLiteral("正在导入..."));
    // The import outlives this body if the dialog goes in the meantime.
    const QString group = parentGroup.value();
    const QStringList paths(files.items().begin(), files.items().end());
    // The members are copied into locals so that the timer's function does not capture `this`.
    auto close = m_onClose;
    auto tree = m_tree;
    // The context is the application, not the dialog. With the dialog as context, closing it
    // during the pause would cancel the call and the loading layer would never be closed. The
    // pause also lets the event loop paint that layer first.
    QTimer::singleShot(importDelayMs(), qApp, [closeLoading, group, paths, close, tree] {
        // The returned task is dropped on purpose: a QCoro task starts at once and runs on to its
        // end without being held.
        runImport(closeLoading, group, paths, close, tree);
    });
}
