#include "pages/qlx_home_page.h"

#include "platform/registry.h"

#include <QLabel>
#include <QVBoxLayout>

QLXHomePage::QLXHomePage(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(trKey(QStringLiteral("暂无数据")), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    ever(Registry::locale(), label, [label] { label->setText(trKey(QStringLiteral("暂无数据"))); });
}
