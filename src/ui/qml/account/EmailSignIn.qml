import QtQuick
import QtQuick.Layouts
import Orvinta

// The e-mail code form of the signed-out page: the address and "Email Me a Code"; then the code, "Sign In",
// "Use a different email" and the resend button with its countdown. The rules are EmailSignInModel's.
ColumnLayout {
    id: root

    required property AccountStore account
    readonly property alias model: model

    spacing: 10

    EmailSignInModel {
        id: model
        account: root.account
        onFormChanged: {
            if (codeFocused && !codeField.activeFocus)
                codeField.forceActiveFocus()
        }
    }

    FormTextField {
        id: emailField
        objectName: "emailField"
        Layout.fillWidth: true
        placeholderText: qsTranslate("Orvinta", "Email")
        text: model.email
        enabled: !model.inCodeStep
        inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
        onTextEdited: model.email = text
        onAccepted: model.sendCode()
    }

    // The code step.
    FormTextField {
        id: codeField
        objectName: "codeField"
        Layout.fillWidth: true
        visible: model.inCodeStep
        placeholderText: qsTranslate("Orvinta", "6-Digit Code")
        text: model.code
        inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhNoPredictiveText
        onTextEdited: {
            model.codeChanged(text)
            // What the filter dropped leaves the field too.
            if (text !== model.code)
                text = Qt.binding(() => model.code)
        }
        onAccepted: model.verify()
        onActiveFocusChanged: model.codeFocused = activeFocus
    }

    AppButton {
        id: signInButton
        objectName: "signInButton"
        Layout.fillWidth: true
        visible: model.inCodeStep
        prominent: true
        capsule: true
        enabled: model.canVerify
        text: qsTranslate("Orvinta", "Sign In")
        contentItem: WorkingLabel {
            text: qsTranslate("Orvinta", "Sign In")
            working: model.isWorking
            font.pixelSize: Theme.headline
            font.weight: Theme.headlineWeight
            color: signInButton.labelColor
        }
        onClicked: model.verify()
    }

    RowLayout {
        Layout.fillWidth: true
        visible: model.inCodeStep

        PlainButton {
            objectName: "useDifferentEmail"
            text: qsTranslate("Orvinta", "Use a different email")
            font.pixelSize: Theme.footnote
            onClicked: model.useDifferentEmail()
        }
        Item { Layout.fillWidth: true }
        PlainButton {
            objectName: "resendButton"
            text: model.resendTitle
            enabled: model.canResend
            font.pixelSize: Theme.footnote
            onClicked: model.resend()
        }
    }

    // The e-mail step.
    AppButton {
        id: sendCodeButton
        objectName: "emailMeACode"
        Layout.fillWidth: true
        visible: !model.inCodeStep
        prominent: true
        capsule: true
        enabled: model.canSendCode
        text: qsTranslate("Orvinta", "Email Me a Code")
        contentItem: WorkingLabel {
            text: qsTranslate("Orvinta", "Email Me a Code")
            working: model.isWorking
            font.pixelSize: Theme.headline
            font.weight: Theme.headlineWeight
            color: sendCodeButton.labelColor
        }
        onClicked: model.sendCode()
    }
}
