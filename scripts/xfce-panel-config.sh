#!/usr/bin/env bash
# Writes an xfce4-panel configuration with one panel along the top that holds only the
# plugin that hosts StatusNotifierItems, labels shown, under the given XDG_CONFIG_HOME.
# xfconfd reads it from there when the panel first asks, so it must be started with that
# XDG_CONFIG_HOME. The plugin is xfce4-sntray-plugin where it is installed (xfce4-panel 4.18,
# Debian 12), else the panel's own status tray (4.20 hosts the items itself).
set -euo pipefail
home=${1:?usage: xfce-panel-config.sh CONFIG_HOME}
plugin=systray
[ -e /usr/share/xfce4/panel/plugins/sntray.desktop ] && plugin=sntray
dir="$home/xfce4/xfconf/xfce-perchannel-xml"
mkdir -p "$dir"
# xfce4-sntray-plugin reads its label setting from a doubled path: both are set.
cat >"$dir/xfce4-panel.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="30"/>
      <property name="background-style" type="uint" value="1"/>
      <property name="background-rgba" type="array">
        <value type="double" value="0.93"/>
        <value type="double" value="0.93"/>
        <value type="double" value="0.93"/>
        <value type="double" value="1"/>
      </property>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="$plugin">
      <property name="show-ayatana-labels" type="bool" value="true"/>
      <property name="plugins" type="empty">
        <property name="plugin-1" type="empty">
          <property name="show-ayatana-labels" type="bool" value="true"/>
        </property>
      </property>
    </property>
  </property>
</channel>
XML
