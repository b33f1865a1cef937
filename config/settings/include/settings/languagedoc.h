// The language document behind the text table, kept for the whole run.
#pragma once

#include <xml/XmlDoc.h>

extern CXmlDoc g_LanguageXml;
