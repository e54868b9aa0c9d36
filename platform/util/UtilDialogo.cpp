/*
 * Passes the dialog's settings to the interaction service and keeps its answer in FileName,
 * emptied when the path must be an existing file but is not.
 */
#include "platform/util/UtilDialogo.h"

#include "platform/ui/Interaction.h"

#include <QFileInfo>

namespace util {

void UtilDialogo::ShowOpen()
{
    ui::FileDialogRequest request;
    request.title = DialogTitle;
    request.filter = Filter;
    request.filterIndex = FilterIndex;
    request.initialDir = InitDir;
    QString chosen = ui::OpenFileDialog(request);
    if (ArchivoDebeExistir && !chosen.isEmpty() && !QFileInfo(chosen).isFile())
        chosen.clear();
    FileName = chosen;
}

} // namespace util
