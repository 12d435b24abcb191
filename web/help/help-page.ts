import { AfterViewInit, ChangeDetectionStrategy, Component, DOCUMENT, DestroyRef, computed, inject } from '@angular/core';
import { ActivatedRoute } from '@angular/router';

import { PageHeaderComponent } from '../ui/page-header';
import { ShortcutService } from '../sale/shortcuts';
import { helpShortcutRows } from './help-shortcuts';
import { helpTopics } from './help-topics';
import { scrollToTop } from './scroll-to-top';

/** The operator's guide: one collapsible section per topic, contents chips and the live shortcut keys. */
@Component({
  selector: 'app-help-page',
  imports: [PageHeaderComponent],
  changeDetection: ChangeDetectionStrategy.OnPush,
  templateUrl: './help-page.html',
  styleUrl: './help-page.css',
})
export class HelpPage implements AfterViewInit {
  private readonly document = inject(DOCUMENT);
  private readonly route = inject(ActivatedRoute);
  private readonly shortcuts = inject(ShortcutService);

  protected readonly topics = helpTopics;
  protected readonly shortcutRows = computed(() => helpShortcutRows((action) => this.shortcuts.keyFor(action)));

  constructor() {
    inject(DestroyRef).onDestroy(() => clearTimeout(this.deepLinkTimer));
  }

  private deepLinkTimer: ReturnType<typeof setTimeout> | undefined;

  ngAfterViewInit(): void {
    const id = this.route.snapshot.queryParamMap.get('s');
    if (id == null) return;
    // Wait for the rendering in progress, so the section's position is final when it is measured.
    this.deepLinkTimer = setTimeout(() => this.open(id, 'instant'), 0);
  }

  /** A bare "#help-x" link would leave the page under the router; open the section in place. */
  protected jump(event: Event, id: string): void {
    event.preventDefault();
    this.open(id, 'smooth');
  }

  private open(id: string, behavior: ScrollBehavior): void {
    const section = this.document.getElementById('help-' + id);
    if (!(section instanceof HTMLDetailsElement)) return;
    section.open = true;
    scrollToTop(section, behavior);
  }
}
