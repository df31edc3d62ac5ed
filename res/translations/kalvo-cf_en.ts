<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ja_JP">
<context>
    <name>CAboutDlg</name>
    <message>
        <source>バージョン情報 KalvoCF</source>
        <translation>About KalvoCF</translation>
    </message>
</context>
<context>
    <name>CCommandLine</name>
    <message>
        <source>DMX出力機器 (形式は kalvo-cf --help)
</source>
        <translation>a DMX output device (forms: kalvo-cf --help)
</translation>
    </message>
    <message>
        <source>不明なオプションです: %1</source>
        <translation>unknown option: %1</translation>
    </message>
    <message>
        <source>キー（デスク操作中）:</source>
        <translation>Keys (while the desk has the focus):</translation>
    </message>
    <message>
        <source>  --register-file-type  .kalvo ファイルをこのプログラムで開くよう、このユーザーに登録して終了します
</source>
        <translation>  --register-file-type  register this program to open .kalvo files for this user, then end
</translation>
    </message>
    <message>
        <source>ファイルの種類を登録できませんでした。</source>
        <translation>The file type could not be registered.</translation>
    </message>
    <message>
        <source>.kalvo ファイルは %1 で開きます（インストールされた Kalvo CF があればそちら）。</source>
        <translation>.kalvo files open with %1 (or with an installed Kalvo CF, where there is one).</translation>
    </message>
    <message>
        <source>使い方: kalvo-cf [--dmx DEVICE ...] [--osc [ADDRESS:]PORT] [--osc-allow LIST] [--midi DEVICE ...] [--web [ADDRESS:]PORT] [--lang ja|en] [--keep-running] [--] [SHOW.kalvo]

  --help, -h     この説明を表示して終了します
  --keep-running 卓が異常終了したら自動で再起動し、ステージを元に戻します
  --version      バージョンを表示して終了します
  --             これより後はすべてファイル名です (&quot;-&quot; で始まる名前も)
</source>
        <translation>Usage: kalvo-cf [--dmx DEVICE ...] [--osc [ADDRESS:]PORT] [--osc-allow LIST] [--midi DEVICE ...] [--web [ADDRESS:]PORT] [--lang ja|en] [--keep-running] [--] [SHOW.kalvo]

  --help, -h     print this help and end
  --keep-running restart the desk after a crash, with the stage as it was
  --version      print the version and end
  --             everything after this is a file name (even one starting with &quot;-&quot;)
</translation>
    </message>
</context>
<context>
    <name>CDeskApplication</name>
    <message>
        <source>無効な引数が指定されました。</source>
        <translation>An invalid argument was given.</translation>
    </message>
    <message>
        <source>メモリが足りません。</source>
        <translation>Not enough memory.</translation>
    </message>
    <message>
        <source>ファイルの終わりを越えて読み込もうとしました。</source>
        <translation>An attempt was made to read past the end of the file.</translation>
    </message>
    <message>
        <source>エラーが発生しました。
%1</source>
        <translation>An error occurred.
%1</translation>
    </message>
</context>
<context>
    <name>CDeskControl</name>
    <message>
        <source>フェード時間は 0.0～99.9 秒（0.1 秒単位）で入力してください。時間は %1 秒のままです。</source>
        <translation>Enter a fade time from 0.0 to 99.9 seconds (in steps of 0.1 s). The time stays %1 s.</translation>
    </message>
</context>
<context>
    <name>CDeskKeys</name>
    <message>
        <source>[Space] GO（フェード中は一時停止／再開）
[B] 暗転 入／切
[↑][↓] クロスフェーダー（連動時は両方、非連動時はカーソルの下のレバー）
[PageUp][PageDown] グランドマスター
[Shift]と同時で10段階。ホイールでもフェーダー・レバー・マスターが動く</source>
        <translation>[Space] GO (during a fade: pause / resume)
[B] Blackout on / off
[Up][Down] Cross-fader (both levers when linked, otherwise the lever under the pointer)
[PageUp][PageDown] Grand master
With [Shift]: ten steps. The wheel moves faders, levers and the master too</translation>
    </message>
</context>
<context>
    <name>CDeviceStatusText</name>
    <message>
        <source>探しています</source>
        <translation>looking for it</translation>
    </message>
    <message>
        <source>出力中</source>
        <translation>live</translation>
    </message>
    <message>
        <source>異常</source>
        <translation>failing</translation>
    </message>
    <message>
        <source>見つかりません</source>
        <translation>not found</translation>
    </message>
    <message>
        <source>相手に届きません</source>
        <translation>peer unreachable</translation>
    </message>
    <message>
        <source>%1 fps</source>
        <translation>%1 fps</translation>
    </message>
    <message>
        <source>入力あり</source>
        <translation>input arrives</translation>
    </message>
    <message>
        <source>入力なし</source>
        <translation>no input</translation>
    </message>
    <message>
        <source>ディマー %1〜%2</source>
        <translation>dimmers %1-%2</translation>
    </message>
    <message>
        <source>最後のエラー: %1</source>
        <translation>last error: %1</translation>
    </message>
    <message>
        <source>出力なし</source>
        <translation>no output</translation>
    </message>
    <message>
        <source>ディマー 1〜512 を出力する機器がありません</source>
        <translation>no device carries dimmers 1-512</translation>
    </message>
    <message>
        <source>ブラックアウト</source>
        <translation>blackout</translation>
    </message>
    <message>
        <source>送信中、確認なし</source>
        <translation>sending, no confirmation</translation>
    </message>
    <message>
        <source>ノードの応答なし</source>
        <translation>no node answers</translation>
    </message>
    <message>
        <source>送信中、応答を受けられません</source>
        <translation>sending, cannot hear nodes</translation>
    </message>
    <message>
        <source>静止中</source>
        <translation>resting</translation>
    </message>
    <message>
        <source>ノード: %1</source>
        <translation>Node: %1</translation>
    </message>
    <message>
        <source>このユニバースを受けると答えた Art-Net ノードはありません（ArtPoll）</source>
        <translation>No Art-Net node has answered that it takes this universe (ArtPoll)</translation>
    </message>
    <message>
        <source>ほかのプログラムが UDP 6454 を使っているため、ノードの応答を受けられません</source>
        <translation>Another program holds UDP port 6454, so the nodes’ answers cannot be heard</translation>
    </message>
    <message>
        <source>送信中（未確認）</source>
        <translation>sending, unconfirmed</translation>
    </message>
</context>
<context>
    <name>CDmxPlace</name>
    <message>
        <source>機器が見つかりません</source>
        <translation>device not found</translation>
    </message>
    <message>
        <source>そのポートはありません</source>
        <translation>no such port</translation>
    </message>
    <message>
        <source>ほかのプログラムがポートを使っています</source>
        <translation>another program is using the port</translation>
    </message>
    <message>
        <source>ホスト名を解決できません</source>
        <translation>cannot resolve the host name</translation>
    </message>
    <message>
        <source>ネットワークに届きません</source>
        <translation>network unreachable</translation>
    </message>
    <message>
        <source>olad が動いていません</source>
        <translation>olad is not running</translation>
    </message>
    <message>
        <source>機器を開けません</source>
        <translation>cannot open the device</translation>
    </message>
    <message>
        <source>機器がデータを受け取りません</source>
        <translation>the device does not take the data</translation>
    </message>
    <message>
        <source>機器が外れました</source>
        <translation>the device was disconnected</translation>
    </message>
    <message>
        <source>送信できません</source>
        <translation>cannot send</translation>
    </message>
    <message>
        <source>マルチキャストの経路がないので送れません（HOST を書けばユニキャストで送れます）</source>
        <translation>cannot send: there is no route for multicast (with a HOST it goes by unicast)</translation>
    </message>
</context>
<context>
    <name>CDmxSettingsDlg</name>
    <message>
        <source>DMX出力設定</source>
        <translation>DMX Output Settings</translation>
    </message>
    <message>
        <source>DMX出力機器を1行に1台ずつ、出力する順に書きます。1台目がディマー1〜512を受け持ちます。</source>
        <translation>Write the DMX output devices one per line, in output order. The first device carries dimmers 1–512.</translation>
    </message>
    <message>
        <source>DMX出力機器を1台以上書いてください。</source>
        <translation>Write at least one DMX output device.</translation>
    </message>
    <message>
        <source>見つかった機器（ダブルクリックで追加）</source>
        <translation>Devices found (double-click to add)</translation>
    </message>
    <message>
        <source>追加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>再検索</source>
        <translation>Search Again</translation>
    </message>
    <message>
        <source>探しています…</source>
        <translation>Searching…</translation>
    </message>
    <message>
        <source>見つかりません（Art-Net ノードは、設定した機器がポーリングして応答したものだけが出ます）</source>
        <translation>None found (Art-Net nodes show here once they have answered a configured device’s poll)</translation>
    </message>
</context>
<context>
    <name>CDrMXConfig</name>
    <message>
        <source>ポート番号は 1〜65535 です</source>
        <translation>the port number is 1–65535</translation>
    </message>
    <message>
        <source>ホスト名またはIPv4アドレスがありません</source>
        <translation>no host name or IPv4 address</translation>
    </message>
    <message>
        <source>使えるオプションは %1 です</source>
        <translation>the options are %1</translation>
    </message>
    <message>
        <source>種類がありません (artnet://, sacn://, usbpro://, ola://, loopback://)</source>
        <translation>no kind given (artnet://, sacn://, usbpro://, ola://, loopback://)</translation>
    </message>
    <message>
        <source>artnet://ホスト[:ポート]/ポートアドレス の形で指定します</source>
        <translation>the form is artnet://HOST[:PORT]/PORTADDRESS</translation>
    </message>
    <message>
        <source>ポートアドレスは 0〜32767 です</source>
        <translation>the Port-Address is 0–32767</translation>
    </message>
    <message>
        <source>オプションはありません</source>
        <translation>no options are taken</translation>
    </message>
    <message>
        <source>sacn://[ホスト[:ポート]]/ユニバース の形で指定します</source>
        <translation>the form is sacn://[HOST[:PORT]]/UNIVERSE</translation>
    </message>
    <message>
        <source>ユニバースは 1〜63999 です</source>
        <translation>the universe is 1–63999</translation>
    </message>
    <message>
        <source>priority は 0〜200 です</source>
        <translation>priority is 0–200</translation>
    </message>
    <message>
        <source>usbpro://auto か usbpro:///dev/... の形で指定します</source>
        <translation>the form is usbpro://auto or usbpro:///dev/...</translation>
    </message>
    <message>
        <source>ola://ユニバース (0〜2147483647) の形で指定します</source>
        <translation>the form is ola://UNIVERSE (0–2147483647)</translation>
    </message>
    <message>
        <source>input は 0〜2147483647 です</source>
        <translation>input is 0–2147483647</translation>
    </message>
    <message>
        <source>入力を出力と同じユニバースにすると自分の出力を読み返します</source>
        <translation>an input on the output universe would read back the desk&apos;s own output</translation>
    </message>
    <message>
        <source>台数は 1〜%1 です</source>
        <translation>the number of devices is 1–%1</translation>
    </message>
    <message>
        <source>種類 &quot;%1&quot; はありません (artnet, sacn, usbpro, ola, loopback)</source>
        <translation>there is no kind &quot;%1&quot; (artnet, sacn, usbpro, ola, loopback)</translation>
    </message>
    <message>
        <source>--dmx の後にDMX機器の指定がありません</source>
        <translation>--dmx is not followed by a DMX device</translation>
    </message>
    <message>
        <source>  --dmx DEVICE   DMX出力機器 (くり返し指定できます。順に機器0, 1, ... となり、
                 機器0がディマー1〜512を受け持ちます)。指定がなければ
                 「DMX出力設定」で保存した一覧、それもなければ usbpro://auto。
      artnet://HOST[:PORT]/PORTADDRESS    Art-Net ノードへユニキャスト
                                          (PORT 既定 6454, PORTADDRESS 0〜32767)
      sacn://[HOST[:PORT]]/UNIVERSE[?priority=N]
                                          sACN (E1.31)。HOST なしはマルチキャスト
                                          (PORT 既定 5568, UNIVERSE 1〜63999, N 0〜200 既定 100)
      usbpro://auto                       DMX USB Pro を自動検出
      usbpro:///dev/ttyUSB0               そのシリアルポートの DMX USB Pro
      ola://UNIVERSE[?input=UNIVERSE]     起動中の OLA (olad) のユニバース
      loopback://[N]                      試験用の仮想機器 N 台 (既定 1)
</source>
        <translation>  --dmx DEVICE   A DMX output device (may be repeated: devices 0, 1, ... in order;
                 device 0 carries dimmers 1–512). Without it, the list saved under
                 &quot;DMX Output Settings&quot;, and without that usbpro://auto.
      artnet://HOST[:PORT]/PORTADDRESS    an Art-Net node by unicast
                                          (PORT default 6454, PORTADDRESS 0–32767)
      sacn://[HOST[:PORT]]/UNIVERSE[?priority=N]
                                          sACN (E1.31); without HOST, multicast
                                          (PORT default 5568, UNIVERSE 1–63999, N 0–200, default 100)
      usbpro://auto                       the first DMX USB Pro found
      usbpro:///dev/ttyUSB0               the DMX USB Pro on that serial port
      ola://UNIVERSE[?input=UNIVERSE]     a universe of a running OLA (olad)
      loopback://[N]                      N virtual devices for tests (default 1)
</translation>
    </message>
    <message>
        <source>IPv4アドレスが正しくありません</source>
        <translation>not a valid IPv4 address</translation>
    </message>
    <message>
        <source>DMX機器の指定 %1 は使えません: %2</source>
        <translation>DMX device %1 cannot be used: %2</translation>
    </message>
    <message>
        <source>そのポートはありません</source>
        <translation>no such port</translation>
    </message>
    <message>
        <source>シリアルポートではありません</source>
        <translation>not a serial port</translation>
    </message>
    <message>
        <source>loopback:// は一つだけです</source>
        <translation>only one loopback:// is allowed</translation>
    </message>
    <message>
        <source>出力できるのは %1 ユニバース (ディマー %2 まで) です</source>
        <translation>at most %1 universes can be sent (dimmers up to %2)</translation>
    </message>
</context>
<context>
    <name>CFirstLightHint</name>
    <message>
        <source>段 %1 のフェーダーが上がっていますが、その段を受け持つレバーがありません。レバー A か B の段ボタンで %1 を選び、そのレバーを上げると明かりが出ます。</source>
        <translation>Faders are up in row %1, but no lever plays that row: press %1 on lever A or B and raise that lever to light it.</translation>
    </message>
    <message>
        <source>段 %1 のフェーダーが上がっていますが、それらの段を受け持つレバーがありません。レバー A か B の段ボタンで段を選び、そのレバーを上げると明かりが出ます。</source>
        <translation>Faders are up in rows %1, but no lever plays them: choose a row with lever A&apos;s or B&apos;s row buttons and raise that lever to light it.</translation>
    </message>
</context>
<context>
    <name>CJournalFile</name>
    <message>
        <source>このプログラムの記録ではありません。</source>
        <translation>This is not a journal of this program.</translation>
    </message>
    <message>
        <source>新しい版のプログラムが書いた記録です。</source>
        <translation>The journal was written by a newer version of the program.</translation>
    </message>
    <message>
        <source>記録が途中で切れているか、壊れています。</source>
        <translation>The journal is cut short or damaged.</translation>
    </message>
</context>
<context>
    <name>CKalvoCF4App</name>
    <message>
        <source>開く</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>名前を付けて保存</source>
        <translation>Save As</translation>
    </message>
    <message>
        <source>はい(&amp;Y)</source>
        <translation>&amp;Yes</translation>
    </message>
    <message>
        <source>いいえ(&amp;N)</source>
        <translation>&amp;No</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>%1 への変更を保存しますか?</source>
        <translation>Save changes to %1?</translation>
    </message>
    <message>
        <source>ステージの記録について</source>
        <translation>About the stage journal</translation>
    </message>
    <message>
        <source>ステージを再び記録しています。</source>
        <translation>The stage is being journalled again.</translation>
    </message>
    <message>
        <source>ステージを記録できません（%1）。クラッシュするとこの後の変更は戻りません。</source>
        <translation>The stage cannot be journalled (%1). After a crash, changes from now on would not come back.</translation>
    </message>
    <message>
        <source>復元 %1</source>
        <translation>recovered %1</translation>
    </message>
    <message>
        <source>前回は正しく終了しなかったため、最後の変更（%1）の時点のステージを元に戻しました。</source>
        <translation>The last run did not end cleanly: the stage was put back as it was at the last change (%1).</translation>
    </message>
    <message>
        <source>保存していなかった変更も戻っています。保存すると書き込まれます。</source>
        <translation>Unsaved changes are back too; Save writes them.</translation>
    </message>
    <message>
        <source>指定されたショー %1 は開いていません（ステージを変えないため）。ファイルメニューから開けます。</source>
        <translation>The show %1 given was not opened, so as not to change the stage. Open it from the File menu.</translation>
    </message>
    <message>
        <source>ステージを復元しました（最後の変更 %1）</source>
        <translation>Stage recovered (last change %1)</translation>
    </message>
</context>
<context>
    <name>CKalvoCFDoc</name>
    <message>
        <source>ファイルが途中で終わっているか、壊れています。</source>
        <translation>The file ends early or is damaged.</translation>
    </message>
    <message>
        <source>メモリが足りません。</source>
        <translation>Not enough memory.</translation>
    </message>
    <message>
        <source>%1 を開けません。
%2</source>
        <translation>Cannot open %1.
%2</translation>
    </message>
    <message>
        <source>%1 を読み込めません。
%2</source>
        <translation>Cannot read %1.
%2</translation>
    </message>
    <message>
        <source>%1 に保存できません。
%2</source>
        <translation>Cannot save to %1.
%2</translation>
    </message>
    <message>
        <source>名前が長すぎます。1 つの名前は %1 文字までです。</source>
        <translation>A name is too long. A name has at most %1 characters.</translation>
    </message>
    <message>
        <source>ディスクに空きがありません。</source>
        <translation>The disk is full.</translation>
    </message>
    <message>
        <source>通常のファイルではありません (フォルダー、名前付きパイプ、デバイスなど)。</source>
        <translation>It is not a regular file (a folder, a FIFO, a device, ...).</translation>
    </message>
</context>
<context>
    <name>CKalvoCFDocTemplate</name>
    <message>
        <source>Kalvo CF 3段プリセット for DoctorMX</source>
        <translation>Kalvo CF Three-Scene Preset for DoctorMX</translation>
    </message>
    <message>
        <source>無題</source>
        <translation>Untitled</translation>
    </message>
</context>
<context>
    <name>CKalvoCFView</name>
    <message>
        <source>ウィンドウに合わせる(&amp;W)</source>
        <translation>Fit to &amp;Window</translation>
    </message>
    <message>
        <source>100%(&amp;1)</source>
        <translation>&amp;1 100%</translation>
    </message>
    <message>
        <source>125%(&amp;2)</source>
        <translation>&amp;2 125%</translation>
    </message>
    <message>
        <source>150%(&amp;3)</source>
        <translation>&amp;3 150%</translation>
    </message>
    <message>
        <source>200%(&amp;4)</source>
        <translation>&amp;4 200%</translation>
    </message>
    <message>
        <source>拡大(&amp;I)</source>
        <translation>Zoom &amp;In</translation>
    </message>
    <message>
        <source>縮小(&amp;O)</source>
        <translation>Zoom &amp;Out</translation>
    </message>
    <message>
        <source>実寸(&amp;R)</source>
        <translation>&amp;Actual Size</translation>
    </message>
    <message>
        <source>フェード時間</source>
        <translation>Fade time</translation>
    </message>
    <message>
        <source>フェード時間（秒、0.0～99.9）:</source>
        <translation>Fade time (seconds, 0.0 to 99.9):</translation>
    </message>
    <message>
        <source>%1 (いまは %2%)</source>
        <translation>%1 (now %2%)</translation>
    </message>
    <message>
        <source>%1 (画面に収まりません)</source>
        <translation>%1 (does not fit the screen)</translation>
    </message>
</context>
<context>
    <name>CKeepRunning</name>
    <message>
        <source>卓を終了しました（%1）。</source>
        <translation>The desk was ended (%1).</translation>
    </message>
    <message>
        <source>卓が %1 で終了しました。再起動します（%2 秒間に %3 回目）。</source>
        <translation>The desk ended by %1. Restarting it (restart %3 within %2 s).</translation>
    </message>
    <message>
        <source>卓が %1 で終了しました。%2 秒間に %3 回再起動したため、再起動をやめます。</source>
        <translation>The desk ended by %1. It was restarted %3 times within %2 s: no more restarts.</translation>
    </message>
</context>
<context>
    <name>CLanguage</name>
    <message>
        <source>--lang には ja か en を指定します (&quot;%1&quot; は使えません)</source>
        <translation>--lang takes ja or en (&quot;%1&quot; cannot be used)</translation>
    </message>
    <message>
        <source>言語(&amp;L)</source>
        <translation>&amp;Language</translation>
    </message>
    <message>
        <source>システムの設定に従う(&amp;S)</source>
        <translation>Follow the &amp;System</translation>
    </message>
    <message>
        <source>次回の起動から切り替わります</source>
        <translation>Takes effect at the next start</translation>
    </message>
    <message>
        <source>  --lang ja|en   表示言語 (日本語、英語)。指定がなければ「言語」メニューで
                 選んだ言語、それもなければシステムのロケール
</source>
        <translation>  --lang ja|en   the interface language (Japanese, English); without it the one
                 chosen in the Language menu, and without that the system locale
</translation>
    </message>
</context>
<context>
    <name>CMainFrame</name>
    <message>
        <source>ファイル(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>名前を付けて保存(&amp;A)...</source>
        <translation>Save &amp;As...</translation>
    </message>
    <message>
        <source>最近使ったファイル</source>
        <translation>Recent File</translation>
    </message>
    <message>
        <source>アプリケーションの終了(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>編集(&amp;E)</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>表示(&amp;V)</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>ツール(&amp;T)</source>
        <translation>&amp;Tools</translation>
    </message>
    <message>
        <source>パッチ(&amp;P)...</source>
        <translation>&amp;Patch...</translation>
    </message>
    <message>
        <source>モニタ(&amp;M)...</source>
        <translation>&amp;Monitor...</translation>
    </message>
    <message>
        <source>DMX出力設定(&amp;D)...</source>
        <translation>&amp;DMX Output Settings...</translation>
    </message>
    <message>
        <source>ヘルプ(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>クイックヘルプ(&amp;H)...</source>
        <translation>Quick &amp;Help...</translation>
    </message>
    <message>
        <source>バージョン情報 KalvoCF(&amp;A)...</source>
        <translation>&amp;About KalvoCF...</translation>
    </message>
    <message>
        <source>新規作成</source>
        <translation>New</translation>
    </message>
    <message>
        <source>OSC設定(&amp;O)...</source>
        <translation>&amp;OSC Settings...</translation>
    </message>
    <message>
        <source>MIDIマッピング(&amp;I)...</source>
        <translation>M&amp;IDI Mapping...</translation>
    </message>
    <message>
        <source>［暗転中］</source>
        <translation>[BLACKOUT]</translation>
    </message>
    <message>
        <source>リモート操作を一時停止(&amp;R)</source>
        <translation>Pause &amp;Remote Control</translation>
    </message>
    <message>
        <source>開く(&amp;O)...</source>
        <translation>&amp;Open...</translation>
    </message>
    <message>
        <source>上書き保存(&amp;S)</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>元に戻す(&amp;U)</source>
        <translation>&amp;Undo</translation>
    </message>
    <message>
        <source>切り取り(&amp;T)</source>
        <translation>Cu&amp;t</translation>
    </message>
    <message>
        <source>コピー(&amp;C)</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>貼り付け(&amp;P)</source>
        <translation>&amp;Paste</translation>
    </message>
    <message>
        <source>異常終了したら自動で再起動(&amp;R)</source>
        <translation>&amp;Restart after a crash</translation>
    </message>
    <message>
        <source>次の起動から有効です。</source>
        <translation>Takes effect at the next start.</translation>
    </message>
    <message>
        <source>Webリモート(&amp;W)...</source>
        <translation>&amp;Web Remote...</translation>
    </message>
</context>
<context>
    <name>CMasterSection</name>
    <message>
        <source>暗転</source>
        <translation>B.O.</translation>
    </message>
    <message>
        <source>フェード秒</source>
        <translation>Fade s</translation>
    </message>
    <message>
        <source>離して</source>
        <translation>let go</translation>
    </message>
    <message>
        <source>次 段%1</source>
        <translation>to row %1</translation>
    </message>
    <message>
        <source>次 暗転</source>
        <translation>to dark</translation>
    </message>
</context>
<context>
    <name>CMidiDevice</name>
    <message>
        <source>MIDI デバイス %1 を開けません: %2</source>
        <translation>Cannot open MIDI device %1: %2</translation>
    </message>
</context>
<context>
    <name>CMidiMapping</name>
    <message>
        <source>CC %1 (ch %2)</source>
        <translation>CC %1 (ch %2)</translation>
    </message>
    <message>
        <source>CC %1/%2 14ビット (ch %3)</source>
        <translation>CC %1/%2 14-bit (ch %3)</translation>
    </message>
    <message>
        <source>ノート %1 (ch %2)</source>
        <translation>Note %1 (ch %2)</translation>
    </message>
    <message>
        <source>ピッチベンド (ch %1)</source>
        <translation>Pitch bend (ch %1)</translation>
    </message>
</context>
<context>
    <name>CMidiMappingDlg</name>
    <message>
        <source>MIDIマッピング</source>
        <translation>MIDI Mapping</translation>
    </message>
    <message>
        <source>MIDI機器</source>
        <translation>MIDI devices</translation>
    </message>
    <message>
        <source>追加(&amp;A)</source>
        <translation>&amp;Add</translation>
    </message>
    <message>
        <source>削除</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>機器のコントロール</source>
        <translation>Device control</translation>
    </message>
    <message>
        <source>デスクのコントロール</source>
        <translation>Desk control</translation>
    </message>
    <message>
        <source>学習(&amp;L)</source>
        <translation>&amp;Learn</translation>
    </message>
    <message>
        <source>ペアを削除(&amp;D)</source>
        <translation>&amp;Delete Pair</translation>
    </message>
    <message>
        <source>「学習」を押し、デスクのつまみかボタンをクリックしてから、機器のコントロールを動かしてください。</source>
        <translation>Press &quot;Learn&quot;, click a knob or button of the desk, then move the control on the device.</translation>
    </message>
    <message>
        <source>%1 を開きました。</source>
        <translation>%1 opened.</translation>
    </message>
    <message>
        <source>接続されしだい使います。</source>
        <translation>Used as soon as it is connected.</translation>
    </message>
    <message>
        <source>%1: 機器のコントロールを動かしてください。</source>
        <translation>%1: move the control on the device.</translation>
    </message>
    <message>
        <source>%1 ← %2 を保存しました。</source>
        <translation>Saved %1 ← %2.</translation>
    </message>
    <message>
        <source>%1 (未接続)</source>
        <translation>%1 (not connected)</translation>
    </message>
    <message>
        <source>チェックした機器には、デスクの変化を送ります (モーターフェーダー、ボタンのランプ)。送ったものを送り返す機器や MIDI スルーのループでは、チェックを外してください。</source>
        <translation>Checked devices are sent the desk&apos;s changes (motor faders, button lamps). Uncheck a device that sends back what it gets, or a MIDI thru loop.</translation>
    </message>
    <message>
        <source>チェック = フィードバックを送る</source>
        <translation>Checked = send feedback</translation>
    </message>
</context>
<context>
    <name>CMidiSeqPort</name>
    <message>
        <source>MIDI シーケンサ %1 を使えません: %2</source>
        <translation>Cannot use MIDI sequencer port %1: %2</translation>
    </message>
</context>
<context>
    <name>CMonFrame</name>
    <message>
        <source>入出力モニタ</source>
        <translation>Input/Output Monitor</translation>
    </message>
    <message>
        <source>機器(&amp;D)</source>
        <translation>&amp;Device</translation>
    </message>
    <message>
        <source>%1  (ディマー %2〜%3)</source>
        <translation>%1  (dimmers %2-%3)</translation>
    </message>
    <message>
        <source>(出力機器がありません)</source>
        <translation>(no output device)</translation>
    </message>
    <message>
        <source>機器なし</source>
        <translation>no device</translation>
    </message>
    <message>
        <source>%1 (ディマー %2〜%3)</source>
        <translation>%1 (dimmers %2-%3)</translation>
    </message>
</context>
<context>
    <name>COscServer</name>
    <message>
        <source>OSC を %1 で受信できません: %2</source>
        <translation>Cannot receive OSC on %1: %2</translation>
    </message>
    <message>
        <source>ポート番号 (0-65535) か 数字のアドレス:ポート で指定してください</source>
        <translation>give a port number (0-65535) or a numeric ADDRESS:PORT</translation>
    </message>
</context>
<context>
    <name>COscSettingsDlg</name>
    <message>
        <source>OSC設定</source>
        <translation>OSC Settings</translation>
    </message>
    <message>
        <source>OSC を受信する(&amp;R)</source>
        <translation>&amp;Receive OSC</translation>
    </message>
    <message>
        <source>8000 または 192.168.1.10:8000</source>
        <translation>8000 or 192.168.1.10:8000</translation>
    </message>
    <message>
        <source>ポート(&amp;P):</source>
        <translation>&amp;Port:</translation>
    </message>
    <message>
        <source>ポート番号だけなら、すべてのネットワークから受信します。タブレットは /kalvo/subscribe を送ると、デスクの変化を受け取ります。</source>
        <translation>A port number alone receives from every network. A tablet that sends /kalvo/subscribe receives the desk&apos;s changes.</translation>
    </message>
    <message>
        <source>受信していません</source>
        <translation>Not receiving</translation>
    </message>
    <message>
        <source>空欄 = すべてのホスト (例: 192.168.1.20, 192.168.1.0/24)</source>
        <translation>empty = every host (e.g. 192.168.1.20, 192.168.1.0/24)</translation>
    </message>
    <message>
        <source>許可するホスト(&amp;H):</source>
        <translation>Allowed &amp;hosts:</translation>
    </message>
    <message>
        <source>許可するホストが空欄です: ネットワーク上の誰でも、このデスクのステージを変更できます。操作に使うタブレットのアドレスかサブネットを入れてください。</source>
        <translation>No allowed hosts: anyone on the network can change the stage from this desk. Enter the address or subnet of the tablets you play from.</translation>
    </message>
    <message>
        <source>受信中: %1&#x3000;購読クライアント: %2&#x3000;無視したメッセージ: %3&#x3000;制限した全状態の要求: %4</source>
        <translation>Receiving: %1   Subscribed clients: %2   Ignored messages: %3   Whole-state requests limited: %4</translation>
    </message>
</context>
<context>
    <name>CPatchFrame</name>
    <message>
        <source>パッチ</source>
        <translation>Patch</translation>
    </message>
</context>
<context>
    <name>CQuickHelpDlg</name>
    <message>
        <source>クイックヘルプ</source>
        <translation>Quick Help</translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>[チャンネルフェーダー]
レベル調整中にマウスカーソルを同段の他チャンネルのフェーダーに重ねることで複数チャンネルを同時に調整できる</source>
        <translation>[Channel faders]
While setting a level, move the pointer over other faders of the same row to set several channels at once</translation>
    </message>
    <message>
        <source>[クロスフェーダー]
ダブルクリックまたは[F1]キーで連動／非連動切換</source>
        <translation>[Cross-fader]
Double-click or press [F1] to link or unlink the levers</translation>
    </message>
    <message>
        <source>[保存・読み込み]
・パッチ
・チャンネル名称
・各段のフェーダー位置
が保存・読み込みされる</source>
        <translation>[Save and open]
Saved and opened with a show:
- the patch
- the channel names
- the fader positions of each row</translation>
    </message>
    <message>
        <source>[キー（デスク操作中）]</source>
        <translation>[Keys (desk focused)]</translation>
    </message>
    <message>
        <source>[はじめての明かり（3 ステップ）]
1. ある段（1・2・3）のフェーダーを上げる
2. レバー A の段ボタンでその段を選ぶ
3. レバー A を上げる（レバー B なら下げる）</source>
        <translation>[First light in three steps]
1. Raise some faders of a row (1, 2 or 3)
2. Press that row&apos;s button on lever A
3. Raise lever A (lever B: pull it down)</translation>
    </message>
    <message>
        <source>[レベル表示]
上の表示は各チャンネルのレベル（%）：「--」は 0、「FF」は全開（100%）。
各段左右にある数字ランプ（［１］or［２］or［３］＝状態によって色が変わる所）を押している間、その段のフェーダーの値が数字で表示される</source>
        <translation>[Level display]
The displays along the top show each channel&apos;s level in percent: &quot;--&quot; is 0, &quot;FF&quot; is full (100 %).
Press and hold a row&apos;s number lamp ([1], [2] or [3] at either end of the row, coloured by state) to see that row&apos;s fader levels as numbers</translation>
    </message>
</context>
<context>
    <name>CRemoteAllowList</name>
    <message>
        <source>アドレスでもサブネットでもありません: %1</source>
        <translation>not an address or a subnet: %1</translation>
    </message>
</context>
<context>
    <name>CRemoteControl</name>
    <message>
        <source>プリセット %1 チャンネル %2</source>
        <translation>Preset %1 channel %2</translation>
    </message>
    <message>
        <source>レバー %1</source>
        <translation>Lever %1</translation>
    </message>
    <message>
        <source>レバー %1 の段</source>
        <translation>Lever %1 row</translation>
    </message>
    <message>
        <source>レバー %1 OFF ボタン</source>
        <translation>Lever %1 OFF button</translation>
    </message>
    <message>
        <source>レバー %1 段 %2 ボタン</source>
        <translation>Lever %1 row %2 button</translation>
    </message>
    <message>
        <source>リンク</source>
        <translation>Link</translation>
    </message>
    <message>
        <source>グランドマスター</source>
        <translation>Grand master</translation>
    </message>
    <message>
        <source>ブラックアウト</source>
        <translation>Blackout</translation>
    </message>
    <message>
        <source>GO</source>
        <translation>GO</translation>
    </message>
    <message>
        <source>フェードタイム</source>
        <translation>Fade time</translation>
    </message>
</context>
<context>
    <name>CRemoteOptions</name>
    <message>
        <source>%1 には値が必要です</source>
        <translation>%1 needs a value</translation>
    </message>
    <message>
        <source>--osc %1: ポート番号 (0-65535) か 数字のアドレス:ポート で指定してください</source>
        <translation>--osc %1: give a port number (0-65535) or a numeric ADDRESS:PORT</translation>
    </message>
    <message>
        <source>  --osc PORT            OSC を UDP の PORT で受信する (すべてのアドレス)
  --osc ADDRESS:PORT    OSC を ADDRESS の PORT だけで受信する
  --osc-allow LIST      OSC を受け付けるホスト (192.168.1.20,10.0.0.0/24 など)。
                        指定しないと、ネットワーク上の誰でもステージを操作できます
  --midi DEVICE         MIDI 機器 (/dev/snd/midiC1D0, /dev/midi1 など) を使う (繰り返し可)
  --midi seq:CLIENT:PORT  ALSA シーケンサのポート (seq:20:0 など) を使う
</source>
        <translation>  --osc PORT            receive OSC on UDP port PORT (every address)
  --osc ADDRESS:PORT    receive OSC on PORT of ADDRESS only
  --osc-allow LIST      the hosts OSC is taken from (192.168.1.20,10.0.0.0/24, ...);
                        without it anyone on the network can play the stage
  --midi DEVICE         use a MIDI device (/dev/snd/midiC1D0, /dev/midi1, ...; may be repeated)
  --midi seq:CLIENT:PORT  use a port of the ALSA sequencer (seq:20:0, ...)
</translation>
    </message>
</context>
<context>
    <name>CStageJournal</name>
    <message>
        <source>ステージの記録用フォルダ %1 を作れません。ステージは記録されません。</source>
        <translation>The stage journal&apos;s folder %1 cannot be made. The stage is not journalled.</translation>
    </message>
    <message>
        <source>ステージの記録 %1 を開けません（%2）。ステージは記録されません。</source>
        <translation>The stage journal %1 cannot be opened (%2). The stage is not journalled.</translation>
    </message>
    <message>
        <source>別の Kalvo CF（PID %1）がステージを記録しています。この Kalvo CF はステージを記録しません。</source>
        <translation>Another Kalvo CF (PID %1) is journalling the stage. This Kalvo CF does not journal it.</translation>
    </message>
    <message>
        <source>前回のステージの記録は使えないため、%1 に移しました（%2）。卓はいつもどおり始まります。</source>
        <translation>The last stage journal cannot be used and was moved to %1 (%2). The desk starts as usual.</translation>
    </message>
</context>
<context>
    <name>CStartupWarnings</name>
    <message>
        <source>次のDMX出力機器は使えません。ほかの機器で続けます。</source>
        <translation>These DMX output devices cannot be used; the desk goes on with the others.</translation>
    </message>
    <message>
        <source>使える形式 (くわしくは kalvo-cf --help):</source>
        <translation>The forms that can be used (see kalvo-cf --help):</translation>
    </message>
    <message>
        <source>次のリモート入力は使えません。それなしで続けます。</source>
        <translation>These remote inputs cannot be used. The desk goes on without them.</translation>
    </message>
    <message>
        <source>OSC の形式: --osc PORT または --osc ADDRESS:PORT (ADDRESS はこの機械の数字のアドレス)</source>
        <translation>OSC forms: --osc PORT or --osc ADDRESS:PORT (ADDRESS a numeric address of this machine)</translation>
    </message>
    <message>
        <source>ほかに %L1 件、使えない指定があります。</source>
        <translation>... and %L1 more that cannot be used.</translation>
    </message>
</context>
<context>
    <name>CStatusLine</name>
    <message>
        <source>DMX出力: %1</source>
        <translation>DMX output: %1</translation>
    </message>
    <message>
        <source>OSC 受信中 (購読 %1)</source>
        <translation>OSC receiving (%1 subscribed)</translation>
    </message>
    <message>
        <source>OSC: %1 で受信中、購読しているクライアント %2、無視したメッセージ %3</source>
        <translation>OSC: receiving on %1, %2 subscribed clients, %3 ignored messages</translation>
    </message>
    <message>
        <source>MIDI %1/%2</source>
        <translation>MIDI %1/%2</translation>
    </message>
    <message>
        <source>MIDI: 設定された機器 %1 のうち %2 を開いています</source>
        <translation>MIDI: %2 of %1 configured devices open</translation>
    </message>
    <message>
        <source>リモート操作 一時停止中</source>
        <translation>Remote control paused</translation>
    </message>
    <message>
        <source>リモート操作は一時停止中です (ツール → リモート操作を一時停止 で再開)。行わなかった要求: %1</source>
        <translation>Remote control is paused (Tools → Pause Remote Control resumes it). Requests not done: %1</translation>
    </message>
    <message>
        <source>許可するホストの指定がありません: ネットワーク上の誰でもステージを変更できます</source>
        <translation>No allowed hosts: anyone on the network can change the stage</translation>
    </message>
    <message>
        <source>この1分間に変更したクライアントはありません</source>
        <translation>No client changed anything in the last minute</translation>
    </message>
    <message>
        <source>この1分間に変更したクライアント: %1</source>
        <translation>Clients that changed something in the last minute: %1</translation>
    </message>
    <message>
        <source>Web %1 (%2)</source>
        <translation>Web %1 (%2)</translation>
    </message>
    <message>
        <source>Webリモート: %1 で公開中、接続中のページ %2、ペアリングした端末 %3</source>
        <translation>Web remote: served at %1, %2 pages connected, %3 paired devices</translation>
    </message>
</context>
<context>
    <name>CToolFrame</name>
    <message>
        <source>ファイル(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>無題</source>
        <translation>Untitled</translation>
    </message>
</context>
<context>
    <name>CWebOptions</name>
    <message>
        <source>--web %1: ポート番号 (0-65535) か 数字のアドレス:ポート で指定してください</source>
        <translation>--web %1: give a port number (0-65535) or a numeric ADDRESS:PORT</translation>
    </message>
    <message>
        <source>  --web PORT            Webリモート (ブラウザから卓を操作するページ) を TCP の PORT で開く (すべてのアドレス)
  --web ADDRESS:PORT    Webリモートを ADDRESS の PORT だけで開く
  --web-cert FILE, --web-key FILE  HTTPS にする証明書と鍵 (PEM)
</source>
        <translation>  --web PORT            serve the web remote (a page that plays the desk from a browser) on TCP PORT (every address)
  --web ADDRESS:PORT    serve the web remote on PORT of ADDRESS only
  --web-cert FILE, --web-key FILE  certificate and key (PEM) for HTTPS
</translation>
    </message>
</context>
<context>
    <name>CWebRemote</name>
    <message>
        <source>Webリモート: %1 を読めません (%2)</source>
        <translation>Web remote: cannot read %1 (%2)</translation>
    </message>
    <message>
        <source>Webリモート: %1 は使えません。ポート番号 (1-65535) か 数字のアドレス:ポート で指定してください</source>
        <translation>Web remote: %1 cannot be used. Give a port number (1-65535) or a numeric ADDRESS:PORT</translation>
    </message>
    <message>
        <source>Webリモート: HTTPS には証明書と鍵の両方が必要です</source>
        <translation>Web remote: HTTPS needs both a certificate and its key</translation>
    </message>
    <message>
        <source>Webリモート: 証明書 %1 か鍵 %2 を読み取れません (PEM 形式が必要です)</source>
        <translation>Web remote: cannot read the certificate %1 or the key %2 (PEM is needed)</translation>
    </message>
    <message>
        <source>Webリモート: %1 で待ち受けできません (%2)</source>
        <translation>Web remote: cannot listen on %1 (%2)</translation>
    </message>
    <message>
        <source>ja</source>
        <translation>en</translation>
    </message>
    <message>
        <source>Kalvo CF リモート</source>
        <translation>Kalvo CF Remote</translation>
    </message>
    <message>
        <source>この端末はまだ卓とペアリングしていません。</source>
        <translation>This device is not paired with the desk yet.</translation>
    </message>
    <message>
        <source>卓のメニュー「ツール → Webリモート」に表示される QR コードをこの端末のカメラで読み取るか、そのリンクを開いてください。リンクは5分間、1回だけ使えます。</source>
        <translation>Scan the QR code shown at the desk under Tools → Web Remote with this device&apos;s camera, or open the link shown there. A link works once, for five minutes.</translation>
    </message>
    <message>
        <source>このリンクは使えません (期限切れか、使用済みです)。卓に表示されている新しい QR コードを読み取ってください。</source>
        <translation>This link cannot be used (it expired or was used). Scan the new QR code the desk shows.</translation>
    </message>
    <message>
        <source>卓との接続が切れました — 再接続しています…</source>
        <translation>Link to the desk lost — reconnecting…</translation>
    </message>
    <message>
        <source>この端末のペアリングは卓で取り消されました。</source>
        <translation>This device was unpaired at the desk.</translation>
    </message>
    <message>
        <source>リモート操作は卓で一時停止中です</source>
        <translation>Remote control is paused at the desk</translation>
    </message>
    <message>
        <source>段</source>
        <translation>Row </translation>
    </message>
    <message>
        <source>リンク</source>
        <translation>Link</translation>
    </message>
    <message>
        <source>マスター</source>
        <translation>Master</translation>
    </message>
    <message>
        <source>ブラックアウト</source>
        <translation>Blackout</translation>
    </message>
    <message>
        <source>フェード秒</source>
        <translation>Fade s</translation>
    </message>
    <message>
        <source>OFF</source>
        <translation>OFF</translation>
    </message>
</context>
<context>
    <name>CWebRemoteDlg</name>
    <message>
        <source>Webリモート</source>
        <translation>Web Remote</translation>
    </message>
    <message>
        <source>Webリモートを開く(&amp;W)</source>
        <translation>Serve the &amp;web remote</translation>
    </message>
    <message>
        <source>8080 または 192.168.1.10:8080</source>
        <translation>8080 or 192.168.1.10:8080</translation>
    </message>
    <message>
        <source>ポート(&amp;P):</source>
        <translation>&amp;Port:</translation>
    </message>
    <message>
        <source>空欄 = HTTP (PEM ファイルのパス)</source>
        <translation>empty = HTTP (path of a PEM file)</translation>
    </message>
    <message>
        <source>証明書(&amp;C):</source>
        <translation>&amp;Certificate:</translation>
    </message>
    <message>
        <source>鍵(&amp;K):</source>
        <translation>&amp;Key:</translation>
    </message>
    <message>
        <source>適用(&amp;A)</source>
        <translation>&amp;Apply</translation>
    </message>
    <message>
        <source>HTTP です: 同じネットワークにいる人は、やり取りを見たり、ペアリングのリンクや端末の鍵を盗んで卓を操作したりできます。信頼できるネットワークでだけ使うか、証明書と鍵を指定して HTTPS にしてください。</source>
        <translation>Plain HTTP: anyone on the same network can watch the traffic, or steal a pairing link or a device&apos;s key and play the desk. Use it on a network you trust only, or give a certificate and key for HTTPS.</translation>
    </message>
    <message>
        <source>ペアリングした端末:</source>
        <translation>Paired devices:</translation>
    </message>
    <message>
        <source>アドレス</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>ブラウザ</source>
        <translation>Browser</translation>
    </message>
    <message>
        <source>最後の接続</source>
        <translation>Last seen</translation>
    </message>
    <message>
        <source>取り消す(&amp;R)</source>
        <translation>&amp;Revoke</translation>
    </message>
    <message>
        <source>選んだ端末のペアリングを取り消します。その端末のページはすぐに止まります。</source>
        <translation>Unpairs the chosen device. Its page stops at once.</translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>アドレス: %1
接続中のページ: %2</source>
        <translation>Address: %1
Pages connected: %2</translation>
    </message>
    <message>
        <source>Webリモートは閉じています</source>
        <translation>The web remote is off</translation>
    </message>
    <message>
        <source>(Webリモートを開くと、ここにペアリング用の QR コードが出ます)</source>
        <translation>(Serve the web remote and a QR code for pairing appears here)</translation>
    </message>
    <message>
        <source>ペアリング用のリンク (5分間、1回だけ使えます):
%1</source>
        <translation>Pairing link (works once, for five minutes):
%1</translation>
    </message>
</context>
</TS>
