#include "PelicarteKit/events/PublishedNotifier.h"
