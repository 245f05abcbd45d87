// Ids of the link-tool flyout.
#pragma once

#define IDD_LINKFLYOUT 119
