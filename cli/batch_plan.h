// Which sources a run converts and where to: the naming rule, the outputs
// already there, and two sources that would write one output.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "cli/convert_options.h"

struct PlannedConversion {
    QString source;
    QString destination;
};

struct BatchPlan {
    QList<PlannedConversion> conversions;
    QStringList skipped;  // sources whose output exists, left quietly (--skip-existing)
    QList<QPair<QString, QString>> refused;  // a source not converted, and why
};

// `outFolder` empty: each output beside its source.
BatchPlan PlanBatch(const QStringList& sources, const QString& outFolder, AudioFormat format,
                    ExistingOutput existing);
