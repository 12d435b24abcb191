// Pictures of catalogue items (their `imageUrl`), for every page that shows them. Imports only the
// host bridge, so any page may use it.
export { PictureComponent } from './picture';
export { PICTURE_PLATFORM, type PicturePlatform } from './picture-platform';
export { PICTURE_TIME_LIMIT_MS, PictureSource, type PictureLease } from './picture-source';
