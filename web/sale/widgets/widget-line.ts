import type { AmountText } from '../../text';

/**
 * A cart line as the widgets read it. The sale page hands over its cart lines and the order page
 * its own; the widgets give the same object back in their events.
 */
export interface WidgetLine {
  readonly clientUuid: string;
  readonly kalaName: string;
  readonly vahedName: string;
  readonly teadad: string;
  readonly mablaghVahed: string;
  readonly takhfif: string;
  readonly tozihat?: string | null;
}

/**
 * What the line sheet edits. A page adds its own fields (the item, the edited line's id); the
 * sheet hands the whole draft back with its four fields replaced.
 */
export interface LineDraft {
  readonly mode: 'add' | 'edit';
  readonly name: string;
  readonly vahedName: string;
  /** The item's stock; null or absent when unknown. */
  readonly mojodi?: AmountText | number;
  /** A weighed item, sold by any positive quantity. */
  readonly vazni: boolean;
  readonly teadad: string;
  readonly mablaghVahed: string;
  readonly takhfif: string;
  readonly tozihat?: string | null;
}
