#pragma once
// What kind of control a widget is: the adders store the kind under
// kTagKind in the widget's data, and the tips and text controls read it.

#include "LControlFlags.h"

constexpr const char* kTagKind = "orvk";

constexpr int kKindStatic = LFourChar("stxt");
constexpr int kKindCheck = LFourChar("cbox");
constexpr int kKindRadio = LFourChar("rdio");
constexpr int kKindRadioGroup = LFourChar("rgrp");
constexpr int kKindGroupBox = LFourChar("grpb");
constexpr int kKindUserPane = LFourChar("upan");
constexpr int kKindSeparator = LFourChar("sepa");
constexpr int kKindIcon = LFourChar("icon");
constexpr int kKindImageView = LFourChar("imag");
constexpr int kKindProgress = LFourChar("prgb");
constexpr int kKindScrollView = LFourChar("scrl");
constexpr int kKindList = LFourChar("datb");
constexpr int kKindPush = LFourChar("push");
constexpr int kKindBevel = LFourChar("bevl");
constexpr int kKindRound = LFourChar("rndb");
constexpr int kKindEditText = LFourChar("etxt");
constexpr int kKindLittleArrows = LFourChar("larr");
constexpr int kKindTabControl = LFourChar("tabs");
constexpr int kKindTextView = LFourChar("txtv");
