<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>Orvinta</name>
    <message>
        <source>Show Log File in Finder</source>
        <translation>Show Log File in File Manager</translation>
    </message>
    <message>
        <source>%1 speech is recognized on Apple&apos;s servers, because this device could not install the on-device model.</source>
        <translation>%1 speech is recognized on a remote server, because this device could not install the on-device model.</translation>
    </message>
    <message>
        <source>%1 speech is recognized on Apple&apos;s servers. Add the language under System Settings &gt; Keyboard &gt; Dictation, or update to macOS 26, to keep it on this device.</source>
        <translation>%1 speech is recognized on a remote server. Install the on-device speech model for the language to keep it on this device.</translation>
    </message>
    <message>
        <source>Orvinta uses Apple&apos;s on-device models, so meeting audio never leaves this device. These languages need a one-time download.</source>
        <translation>Orvinta uses on-device models, so meeting audio never leaves this device. These languages need a one-time download.</translation>
    </message>
    <message>
        <source>Meetings can&apos;t be saved on this computer right now: the meetings file could not be opened. This run&apos;s meetings are kept only until you quit.</source>
        <translation>Meetings can&apos;t be saved on this computer right now: the meetings file could not be opened. This run&apos;s meetings are kept only until you quit.</translation>
    </message>
    <message>
        <source>Meetings can&apos;t be saved on this computer right now: the data folder is read-only. Earlier meetings are still shown in History.</source>
        <translation>Meetings can&apos;t be saved on this computer right now: the data folder is read-only. Earlier meetings are still shown in History.</translation>
    </message>
    <message>
        <source>Meetings can&apos;t be saved on this computer right now: the data folder is read-only. This run&apos;s meetings are kept only until you quit.</source>
        <translation>Meetings can&apos;t be saved on this computer right now: the data folder is read-only. This run&apos;s meetings are kept only until you quit.</translation>
    </message>
    <message>
        <source>Meetings can&apos;t be saved on this computer right now: the disk is full.</source>
        <translation>Meetings can&apos;t be saved on this computer right now: the disk is full.</translation>
    </message>
    <message>
        <source>Meetings can&apos;t be saved on this computer right now: the disk could not be written.</source>
        <translation>Meetings can&apos;t be saved on this computer right now: the disk could not be written.</translation>
    </message>
    <message>
        <source>Meetings can&apos;t be saved on this computer right now: a newer version of Orvinta wrote the meetings file, so this version leaves it as it is. This run&apos;s meetings are kept only until you quit.</source>
        <translation>Meetings can&apos;t be saved on this computer right now: a newer version of Orvinta wrote the meetings file, so this version leaves it as it is. This run&apos;s meetings are kept only until you quit.</translation>
    </message>
    <message>
        <source>The meetings file could not be read. It was kept as %1, and a new one was started.</source>
        <translation>The meetings file could not be read. It was kept as %1, and a new one was started.</translation>
    </message>
    <message>
        <source>The meetings file was damaged. It was kept as %1, and a new one was started with the meetings that could be read.</source>
        <translation>The meetings file was damaged. It was kept as %1, and a new one was started with the meetings that could be read.</translation>
    </message>
    <message>
        <source>The meetings file was deleted, moved or replaced while Orvinta was running. A new one was started in its place with this run&apos;s meetings.</source>
        <translation>The meetings file was deleted, moved or replaced while Orvinta was running. A new one was started in its place with this run&apos;s meetings.</translation>
    </message>
    <message>
        <source>The meetings file was replaced while Orvinta was running. The file found in its place was kept as %1, and a new one was started with this run&apos;s meetings.</source>
        <translation>The meetings file was replaced while Orvinta was running. The file found in its place was kept as %1, and a new one was started with this run&apos;s meetings.</translation>
    </message>
    <message>
        <source>Your sign-in could not be saved in the keyring, so it will not be remembered after you quit Orvinta. Check that a Secret Service keyring is running and unlocked, then sign in again.</source>
        <translation>Your sign-in could not be saved in the keyring, so it will not be remembered after you quit Orvinta. Check that a Secret Service keyring is running and unlocked, then sign in again.</translation>
    </message>
    <message>
        <source>Orvinta can&apos;t hear the meeting right now: the sound server or the recording device stopped. Listening resumes by itself as soon as it is back, and the lines so far are kept.</source>
        <translation>Orvinta can&apos;t hear the meeting right now: the sound server or the recording device stopped. Listening resumes by itself as soon as it is back, and the lines so far are kept.</translation>
    </message>
</context>
<context>
    <name>AudioCaptureError</name>
    <message>
        <source>Microphone access is off. Allow it in System Settings &gt; Privacy &amp; Security &gt; Microphone.</source>
        <translation>Orvinta can&apos;t reach the microphone: the sound server is not running or not answering. Check that PulseAudio or PipeWire is running, then start again.</translation>
    </message>
    <message>
        <source>Capturing system audio needs permission. Allow Orvinta in System Settings &gt; Privacy &amp; Security &gt; Screen &amp; System Audio Recording, then start again.</source>
        <translation>Capturing computer audio needs the sound server. Check that PulseAudio or PipeWire is running and that the output device can be recorded, then start again.</translation>
    </message>
</context>
<context>
    <name>LegacyTranscriber</name>
    <message>
        <source>Speech recognition is not allowed. Allow Orvinta in System Settings &gt; Privacy &amp; Security &gt; Speech Recognition.</source>
        <translation>Speech recognition is not allowed. Check that the speech model files are installed and can be read, then start again.</translation>
    </message>
    <message>
        <source>Speech recognition for %1 is not available right now. Check the network connection and try again.</source>
        <translation>Speech recognition for %1 is not available right now. Check that its speech model is installed and can be read, then try again.</translation>
    </message>
</context>
</TS>
