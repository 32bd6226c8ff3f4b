import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvinta

// The spoken and the subtitle language, each a menu over the three languages, with a swap button between them,
// on a capsule surface. Choosing writes the setting at once.
Item {
    id: root

    required property TranslateViewModel model
    readonly property TranslateSettings settings: model.settings

    implicitHeight: row.implicitHeight + 8

    GlassSurface {
        anchors.fill: parent
        shape: GlassSurface.Capsule
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 4
        spacing: 4

        LanguageMenuButton {
            objectName: "spokenLanguageMenu"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            title: qsTranslate("Orvinta", "Spoken language")
            languageName: root.model.sourceName
            current: root.settings.source
            choices: root.model.languageChoices
            objectPrefix: "spokenLanguage"
            unavailable: root.model.unavailableSpokenLanguages
            onChosen: value => root.settings.source = value
        }

        PlainButton {
            objectName: "swapLanguagesButton"
            Layout.preferredWidth: 30
            Layout.preferredHeight: 30
            text: qsTranslate("Orvinta", "Swap languages")
            symbol: "arrow.left.arrow.right"
            display: T.AbstractButton.IconOnly
            font.pixelSize: Theme.footnote
            font.weight: Font.DemiBold
            onClicked: root.settings.swapLanguages()
        }

        LanguageMenuButton {
            objectName: "subtitleLanguageMenu"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            title: qsTranslate("Orvinta", "Subtitle language")
            languageName: root.model.targetName
            current: root.settings.target
            choices: root.model.languageChoices
            objectPrefix: "subtitleLanguage"
            unavailable: root.model.unavailableSubtitleLanguages
            onChosen: value => root.settings.target = value
        }
    }
}
