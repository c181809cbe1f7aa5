import QtQuick
import QtQuick.Dialogs
import Vesmara.Platform

// The desktop's file chooser for a settings file: through the desktop
// portal where there is one, Qt's own dialog otherwise. Loaded only when
// an export or import is asked for (it brings in the dialogs module).
FileDialog {
    // "export" or "import".
    property string purpose: "export"

    title: purpose === "export" ? Strings.text("Transfer.ExportDialog.Title") : Strings.text("Transfer.ImportDialog.Title")
    fileMode: purpose === "export" ? FileDialog.SaveFile : FileDialog.OpenFile
    nameFilters: [Strings.text("Transfer.FileFilter"), Strings.text("Transfer.AllFiles")]
    defaultSuffix: "json"
}
