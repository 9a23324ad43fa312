#pragma once
// A fresh test environment (the configuration service when asked for, the
// translations) and a shown window whose column holds the charts under
// test. A chart test class derives from it and calls it from its init()
// and cleanup().

#include "../utils/kit_test_util.h"
#include "platform/registry.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QFile>
#include <QMargins>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

class QLXConfig;

struct ChartWindowFixture
{
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<KitWindow> kw;
    QLXConfig *config = nullptr; // set only with `withConfig`

    void openWindow(QSize size, bool withConfig, const QMargins &margins, bool alignTop)
    {
        env = std::make_unique<TestEnv>();
        if (withConfig)
            config = env->startConfig();
        env->startTranslations();
        kw = std::make_unique<KitWindow>(size);
        auto *l = new QVBoxLayout(kw->window.get());
        l->setContentsMargins(margins);
        if (alignTop)
            l->setAlignment(Qt::AlignTop);
    }

    void closeWindow()
    {
        kw.reset();
        Registry::reset();
        env.reset();
    }

    // Lets the views draw what the last step asked for.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // The file's text once it exists (within 2 s); empty otherwise.
    static QString waitForFile(const QString &path)
    {
        if (!QTest::qWaitFor([&] { return QFile::exists(path); }, 2000))
            return QString();
        return QString::fromUtf8(readTestFile(path));
    }
};
