import { ChangeDetectionStrategy, Component, computed, input } from '@angular/core';

/** The key named in brackets at the end of a control's label, as in «تأیید (Enter)» or «بستن (Esc)». */
const TRAILING_KEY = /^(.*\S)\s+\((Enter|Esc|F\d{1,2})\)$/s;

/** A label's words and the key its brackets name at the end, or null when they name none. */
export function splitKeyLabel(label: string): { words: string; key: string | null } {
  const found = TRAILING_KEY.exec(label);
  return found ? { words: found[1], key: found[2] } : { words: label, key: null };
}

/**
 * A control's label given as one text, such as «خروج (Enter)»: the key in its brackets is drawn as
 * a key hint, which a touch screen does not show, so there the control reads «خروج». Any other
 * label is drawn as it is.
 */
@Component({
  selector: 'app-key-label',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `{{ parts().words }}@if (parts().key; as key) {<span class="key-hint"> ({{ key }})</span>}`,
})
export class KeyLabelComponent {
  readonly label = input.required<string>();
  protected readonly parts = computed(() => splitKeyLabel(this.label()));
}
