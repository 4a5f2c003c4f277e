/*
 * Decides, for each source, where its output goes and whether it is converted. A source is refused
 * when an earlier source already claims the same output, or when the output resolves to the source
 * file itself. Otherwise an output that already exists sends the source to skipped, to refused or
 * on to the conversions, by the ExistingOutput choice. The order of `sources` decides collisions,
 * since the first source to claim an output keeps it.
 */
#include "cli/batch_plan.h"

#include <QFileInfo>
#include <QHash>

#include "convert/job/output_naming.h"

BatchPlan PlanBatch(const QStringList& sources, const QString& outFolder, AudioFormat format,
                    ExistingOutput existing) {
    BatchPlan plan;
    QHash<QString, QString> sourceOf;  // by destination
    for (const QString& source : sources) {
        const QString destination = OutputPath(source, outFolder, FormatName(format));
        // A later source whose destination is already claimed is refused, and the message names
        // the earlier source that holds the output.
        if (const auto earlier = sourceOf.constFind(destination); earlier != sourceOf.constEnd()) {
            plan.refused.append({source, QStringLiteral("its output %1 is also the output of %2")
                                             .arg(destination, earlier.value())});
            continue;
        }
        // canonicalFilePath is empty when the file does not exist and resolves symbolic links, so
        // this only fires for an existing output that is, or links to, the source itself.
        const QString existingOutput = QFileInfo(destination).canonicalFilePath();
        if (!existingOutput.isEmpty() && existingOutput == QFileInfo(source).canonicalFilePath()) {
            plan.refused.append({source, QStringLiteral("its output would replace the file itself")});
            continue;
        }
        // The claim is recorded before the existence check, so a source that is skipped or refused
        // because its output exists still keeps later sources from that output; a self-refused
        // source claims nothing.
        sourceOf.insert(destination, source);
        // A broken symbolic link is an output too: writing would create its target.
        const QFileInfo output(destination);
        if (output.exists() || output.isSymLink()) {
            if (existing == ExistingOutput::Skip) {
                plan.skipped << source;
                continue;
            }
            if (existing == ExistingOutput::Report) {
                plan.refused.append(
                    {source, QStringLiteral("%1 exists; not overwritten (--overwrite replaces it, --skip-existing skips it)")
                                 .arg(destination)});
                continue;
            }
        }
        // ExistingOutput::Overwrite falls through to here, as do outputs that do not exist yet.
        plan.conversions.append({source, destination});
    }
    return plan;
}
