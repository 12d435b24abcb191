// The device's favourites: the service over the server and the device record, and the sale page's
// strip and the editor of its groups. Imports only the store, sync, sale-core and the pictures.
export { FavouritesStripComponent, QUICK_ACCESS_READ_FAILED } from './favourites-strip';
export { PORKARBORD_OFFLINE, PorkarbordService } from './porkarbord.service';
export { activeCategory, groupProducts, quickCategories, type QuickCategory } from './strip-rules';
export { PorkarbordManageDialogComponent } from './manage-dialog';
