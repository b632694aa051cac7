#pragma once

#include <QtQml/qqml.h>

#include "engine/cleaner.h"
#include "engine/memreading.h"

namespace brisolo {

// The engine's model as the views name it; its stages read as Cleaner.Idle and so on.
struct CleanerForeign {
    Q_GADGET
    QML_FOREIGN(brisolo::Cleaner)
    QML_NAMED_ELEMENT(Cleaner)
    QML_UNCREATABLE("the window's host makes the one Cleaner")
};

struct MemReadingForeign {
    Q_GADGET
    QML_FOREIGN(brisolo::MemReading)
    QML_ANONYMOUS
};

}  // namespace brisolo
