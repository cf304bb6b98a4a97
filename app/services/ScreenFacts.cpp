#include "app/services/ScreenFacts.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include <cmath>

SScreenFacts ReadScreenFacts()
{
    SScreenFacts facts;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return facts;
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) return facts;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return facts;
    const QSize size = screen->size() * screen->devicePixelRatio();
    facts.width = size.width();
    facts.height = size.height();
    facts.bitsPerPixel = screen->depth();
    facts.refreshHz = static_cast<int>(std::lround(screen->refreshRate()));
    facts.modeKnown = facts.bitsPerPixel > 0;
    const QRect virtualDesktop = screen->virtualGeometry();
    facts.virtualLeft = virtualDesktop.left();
    facts.virtualTop = virtualDesktop.top();
    return facts;
}

uint32_t GetDisplayBitsPerPixel()
{
    const SScreenFacts facts = ReadScreenFacts();
    return facts.modeKnown ? static_cast<uint32_t>(facts.bitsPerPixel) : 0;
}
