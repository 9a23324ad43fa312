/*
 * Keeps one process-wide set of services, of steps held back until the first frame and of
 * translation tables. put() and find() in the header both file their services through store(), and
 * reset() empties everything.
 */
#include "platform/registry.h"

Registry &Registry::instance()
{
    static Registry registry;
    return registry;
}

void Registry::store(std::type_index key, std::shared_ptr<void> service)
{
    // A second service of the same type replaces the first for lookups, but m_order keeps the
    // first alive until reset().
    m_services[key] = service;
    m_order.push_back(std::move(service));
}

void Registry::firstFrameDrawn()
{
    auto &self = instance();
    if (self.m_frameDrawn)
        return;
    self.m_frameDrawn = true;
    // Moved out first, so a step that calls put() cannot change the list being walked.
    auto steps = std::move(self.m_readySteps);
    self.m_readySteps.clear();
    for (auto &step : steps)
        step();
}

void Registry::setTranslations(Tables tables) { instance().m_tables = std::move(tables); }

QString Registry::tr(const QString &key)
{
    auto &self = instance();
    const QString &loc = self.m_locale.value();
    if (loc.isEmpty())
        return key;
    auto t = self.m_tables.constFind(loc);
    if (t != self.m_tables.cend()) {
        auto e = t->constFind(key);
        if (e != t->cend())
            return *e;
    }
    auto f = self.m_tables.constFind(self.m_fallbackLocale);
    if (f != self.m_tables.cend()) {
        auto e = f->constFind(key);
        if (e != f->cend())
            return *e;
    }
    return key;
}

void Registry::reset()
{
    auto &self = instance();
    // Later services may use earlier ones while they go: newest first.
    self.m_factories.clear();
    self.m_readySteps.clear();
    // Destroys no service yet: m_order still shares each one.
    self.m_services.clear();
    while (!self.m_order.empty())
        self.m_order.pop_back();
    self.m_frameDrawn = false;
    self.m_tables.clear();
    self.m_fallbackLocale.clear();
    self.m_locale.set(QString());
}
