#pragma once
// Service registry: long-lived services reached by type, lazily created
// controllers, and the current translation locale.

#include "platform/observable.h"

#include <QHash>
#include <QString>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <typeindex>
#include <vector>

class Registry
{
public:
    using Table = QHash<QString, QString>;
    using Tables = QHash<QString, Table>;

    // Registers a service: its onInit() runs now, its onReady() after the
    // first painted frame (or at once when that frame has already been drawn).
    template <class T> static T *put(std::unique_ptr<T> service)
    {
        T *raw = service.get();
        auto &self = instance();
        self.store(std::type_index(typeid(T)), std::shared_ptr<void>(service.release(), [](void *p) {
                       delete static_cast<T *>(p);
                   }));
        if constexpr (requires(T t) { t.onInit(); })
            raw->onInit();
        if constexpr (requires(T t) { t.onReady(); }) {
            if (self.m_frameDrawn)
                QTimer::singleShot(0, [raw] { raw->onReady(); });
            else
                self.m_readySteps.push_back([raw] { raw->onReady(); });
        }
        return raw;
    }

    template <class T> static void lazyPut(std::function<std::unique_ptr<T>()> factory)
    {
        instance().m_factories[std::type_index(typeid(T))] = [factory]() -> std::shared_ptr<void> {
            std::unique_ptr<T> p = factory();
            return std::shared_ptr<void>(p.release(), [](void *q) { delete static_cast<T *>(q); });
        };
    }

    // The registered instance, creating a lazily registered one on first
    // lookup; nullptr when nothing of the type is registered.
    template <class T> static T *find()
    {
        auto &self = instance();
        const auto key = std::type_index(typeid(T));
        auto it = self.m_services.find(key);
        if (it != self.m_services.end())
            return static_cast<T *>(it->second.get());
        auto f = self.m_factories.find(key);
        if (f == self.m_factories.end())
            return nullptr;
        auto made = f->second();
        self.store(key, made);
        return static_cast<T *>(made.get());
    }

    template <class T> static bool isRegistered()
    {
        auto &self = instance();
        const auto key = std::type_index(typeid(T));
        return self.m_services.count(key) || self.m_factories.count(key);
    }
    template <class T> static bool isCreated() { return instance().m_services.count(std::type_index(typeid(T))); }

    // Called by the window once its first frame is on screen.
    static void firstFrameDrawn();
    static bool isFrameDrawn() { return instance().m_frameDrawn; }

    // Translation lookup: current locale, then the fallback locale, then the
    // key itself.
    static void setTranslations(Tables tables);
    static void setFallbackLocale(const QString &locale) { instance().m_fallbackLocale = locale; }
    static Observable<QString> &locale() { return instance().m_locale; }
    static QString tr(const QString &key);

    // Drops every service (tests start each case from a clean registry).
    static void reset();

private:
    static Registry &instance();
    void store(std::type_index key, std::shared_ptr<void> service);

    std::map<std::type_index, std::shared_ptr<void>> m_services;
    std::vector<std::shared_ptr<void>> m_order; // destroyed newest first
    std::map<std::type_index, std::function<std::shared_ptr<void>()>> m_factories;
    std::vector<std::function<void()>> m_readySteps;
    bool m_frameDrawn = false;
    Tables m_tables;
    QString m_fallbackLocale;
    Observable<QString> m_locale;
};

// Shorthand for the registry's translation lookup.
inline QString trKey(const QString &key) { return Registry::tr(key); }
