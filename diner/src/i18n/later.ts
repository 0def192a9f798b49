import enUS from "./later/en-US.json";
import frFR from "./later/fr-FR.json";
import zhCN from "./later/zh-CN.json";
import { addTexts } from "./index";

// The texts of the sheets, the moved-order view and the refusals, which come after the first paint.
addTexts({ "en-US": enUS, "fr-FR": frFR, "zh-CN": zhCN });
